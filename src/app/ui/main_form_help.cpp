// Help, the about box and the maker's links on the main window.
#include "app/core/help/help_address.h"
#include "app/core/help/maker_links.h"
#include "app/ui/help/about_form.h"
#include "app/ui/help/help_windows.h"
#include "app/ui/help/links.h"
#include "app/ui/main_form.h"

#include <QAction>
#include <QMouseEvent>

namespace vistrel {

void TMainForm::TBItem11Click() { ShowHelpTopic(QString()); }

void TMainForm::TBItem28Click() { ShowHelpTopic(QString(FoldersAndFilesTopic)); }

void TMainForm::TBItem31Click() { ShowHelpTopic(QString(FoldersAndFilesTopic)); }

void TMainForm::TBItem12Click() { ShowAboutBox(this, m_env.webSiteAddress); }

void TMainForm::TBItem14Click() { OpenWebSite(m_env.webSiteAddress); }

void TMainForm::TBItem13Click() { SendMailToMaker(m_env.mailAddress); }

void TMainForm::connectHelpHandlers() {
    auto on = [this](const char* name, void (TMainForm::*handler)()) {
        QAction* a = m_items.value(QString::fromLatin1(name));
        Q_ASSERT(a);
        connect(a, &QAction::triggered, this, handler);
    };
    for (const char* name : {"TBItem11", "TBItem99", "TBItem91"})
        on(name, &TMainForm::TBItem11Click);
    on("TBItem28", &TMainForm::TBItem28Click);
    on("TBItem31", &TMainForm::TBItem31Click);
    for (const char* name : {"TBItem12", "TBItem92"})
        on(name, &TMainForm::TBItem12Click);
    for (const char* name : {"TBItem14", "TBItem100", "TBItem94"})
        on(name, &TMainForm::TBItem14Click);
    for (const char* name : {"TBItem13", "TBItem101"})
        on(name, &TMainForm::TBItem13Click);
}

// The maker's pictures at the top of the side panel and in the menu bar open
// the web site.
bool TMainForm::linkPictureClicked(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const QString name = watched->objectName();
    if (name != QLatin1String("Image1") && name != QLatin1String("Image2"))
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    TBItem14Click();
    return true;
}

} // namespace vistrel
