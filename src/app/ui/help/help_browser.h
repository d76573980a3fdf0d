#pragma once

#include "app/core/help/chm_file.h"

#include <QTextBrowser>
#include <memory>

namespace vistrel {

// A text browser whose pages, style sheets and pictures come out of one
// compiled help file. Pages are addressed as "vistrel-help:/path/in/file.htm",
// so relative links between pages resolve as they do on a web server. Links to
// other schemes (web, mail) go to the desktop; nothing is read from the network
// or from loose files.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr QLatin1StringView Scheme{"vistrel-help"};

    explicit HelpBrowser(QWidget* parent = nullptr);

    // Uses this help file from now on; false when it cannot be opened.
    bool openFile(const QString& chmFile);
    QString chmFile() const;

    // Shows a page given by its path inside the help file ("\" or "/").
    void showTopic(const QString& pathInside);

    static QUrl topicUrl(const QString& pathInside);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void followLink(const QUrl& link);

    std::unique_ptr<ChmFile> chm_;
};

} // namespace vistrel
