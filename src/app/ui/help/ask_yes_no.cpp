#include "app/ui/help/ask_yes_no.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace vistrel {

namespace {

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        break;
    }
    return QMessageBox::Question;
}

// QMessageBox answers the frame's close box by clicking its escape button, so
// No and "closed" would look alike; the close event tells them apart. A close
// that arrives after a button was clicked is the box closing itself.
class YesNoBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByFrame() const { return closedByFrame_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (clickedButton() == nullptr)
            closedByFrame_ = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool closedByFrame_ = false;
};

} // namespace

int AskYesNo(MessageKind kind, const QString& text) {
    YesNoBox box(iconOf(kind), QStringLiteral("Torvenna Vistrel"), text, QMessageBox::Yes | QMessageBox::No,
                 QApplication::activeWindow());
    box.setObjectName(QStringLiteral("AskYesNo"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.closedByFrame())
        return MessageResultCancel;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageResultYes : MessageResultNo;
}

} // namespace vistrel
