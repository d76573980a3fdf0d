#include "formats/common/progress.h"

namespace vistrel::formats {

RowProgress::RowProgress(const ProgressHandler& handler, const QString& text, qint64 totalRows)
    : m_handler(handler), m_total(totalRows > 0 ? totalRows : 1) {
    if (m_handler)
        m_handler(ProgressStage::Starting, 0, text);
}

RowProgress::~RowProgress() {
    if (!m_finished && m_handler) {
        try {
            m_handler(ProgressStage::Ending, m_lastPercent < 0 ? 0 : m_lastPercent, QString());
        } catch (...) {
            // A handler failing while an error unwinds must not end the program.
        }
    }
}

void RowProgress::rowsDone(qint64 rows) {
    if (!m_handler)
        return;
    const int percent = static_cast<int>(qBound(qint64(0), rows * 100 / m_total, qint64(100)));
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_handler(ProgressStage::Running, percent, QString());
    }
}

void RowProgress::finish() {
    if (m_finished)
        return;
    m_finished = true;
    if (m_handler)
        m_handler(ProgressStage::Ending, 100, QString());
}

} // namespace vistrel::formats
