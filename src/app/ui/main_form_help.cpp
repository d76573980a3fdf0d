// Help, the about box and the maker's links on the main window.
#include "app/core/help/help_address.h"
#include "app/core/help/maker_links.h"
#include "app/ui/help/about_form.h"
#include "app/ui/help/help_windows.h"
#include "app/ui/help/links.h"
#include "app/ui/main_form.h"
#include "browser/ui/input_form.h"

#include <QAction>
#include <QMouseEvent>

namespace vistrel {

void TMainForm::TBItem11Click() {
    ShowHelpTopic(QString());
}

void TMainForm::TBItem28Click() {
    ShowHelpTopic(QString(FoldersAndFilesTopic));
}

void TMainForm::TBItem31Click() {
    ShowHelpTopic(QString(FoldersAndFilesTopic));
}

void TMainForm::TBItem12Click() {
    ShowAboutBox(this, m_env.webSiteAddress);
}

void TMainForm::TBItem14Click() {
    OpenWebSite(m_env.webSiteAddress);
}

void TMainForm::TBItem13Click() {
    SendMailToMaker(m_env.mailAddress);
}

void TMainForm::connectHelpHandlers() {
    auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, handler);
    };
    const MainFormItems& it = m_ui.items;
    on({it.TBItem11, it.TBItem99, it.TBItem91}, &TMainForm::TBItem11Click);
    on({it.TBItem28}, &TMainForm::TBItem28Click);
    on({it.TBItem31}, &TMainForm::TBItem31Click);
    on({it.TBItem12, it.TBItem92}, &TMainForm::TBItem12Click);
    on({it.TBItem14, it.TBItem100, it.TBItem94}, &TMainForm::TBItem14Click);
    on({it.TBItem13, it.TBItem101}, &TMainForm::TBItem13Click);
    // The help button of the password and name dialogs opens the welcome page.
    m_previousInputFormHelp = TInputForm::setHelpHandler([] { ShowHelpTopic(QString()); });
}

// The maker's pictures at the top of the side panel and in the menu bar open
// the web site.
bool TMainForm::linkPictureClicked(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    if (watched != m_ui.side.Image1 && watched != m_ui.top.Image2)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    TBItem14Click();
    return true;
}

} // namespace vistrel
