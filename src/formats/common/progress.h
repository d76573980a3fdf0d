#pragma once

#include <QString>

#include <functional>

namespace vistrel::formats {

enum class ProgressStage { Starting = 0, Running = 1, Ending = 2 };

// A decoder's progress report: the stage, a percentage 0..100 and the stage
// text ("Preparing...", "Loading data...", "Upsampling...", "Transfering...").
using ProgressHandler = std::function<void(ProgressStage stage, int percent, const QString& text)>;

// Passes row progress to a handler in steps of whole percents, so a decoder
// can report every row without flooding the handler.
class RowProgress {
public:
    RowProgress(const ProgressHandler& handler, const QString& text, qint64 totalRows);
    ~RowProgress(); // reports the end of the stage if it was not reported yet
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    void rowsDone(qint64 rows);
    void finish();

private:
    const ProgressHandler& m_handler;
    qint64 m_total;
    int m_lastPercent = -1;
    bool m_finished = false;
};

} // namespace vistrel::formats
