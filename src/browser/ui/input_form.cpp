/*
 * Builds a password dialog by hand at fixed pixel positions and wraps it in InputValue, which runs
 * it modally and hands the text back. Typing enables or disables OK, and the buttons end the
 * dialog through accept and reject. Enter and Escape take another path: an event filter on the
 * dialog and its children turns them into button clicks, so both routes finish in the same slots.
 * The help action is one handler shared by every dialog, kept outside the class.
 */
#include "browser/ui/input_form.h"

#include "browser/core/folder_password.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <utility>

namespace vistrel {

namespace {

// The static is created on first use and returned by reference, so setHelpHandler can store a
// handler before any dialog exists and MMButton1Click reads that same object.
std::function<void()>& helpHandler() {
    static std::function<void()> handler;
    return handler;
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both must count.
bool isEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TInputForm::TInputForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Input"));
    // No layout is used, so the size must stay fixed for the coordinates below to fit.
    setFixedSize(ClientWidth, ClientHeight);
    QFont verdana = font();
    verdana.setFamilies({QStringLiteral("Verdana")}); // the system's nearest face where it is missing
    verdana.setPixelSize(11);
    setFont(verdana);

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setGeometry(0, 0, ClientWidth, 156);

    RzPanel3 = new QFrame(RzPanel1);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    RzPanel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RzPanel3->setLineWidth(2);
    RzPanel3->setGeometry(10, 12, 91, 129);

    Image1 = new QLabel(RzPanel3);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The frame is 91 by 129 with a 2 pixel border on each side, which leaves 87 by 125 starting
    // at (2, 2).
    Image1->setGeometry(2, 2, 87, 125);
    Image1->setPixmap(QPixmap(QStringLiteral(":/password.png")));
    Image1->setAccessibleName(QStringLiteral("Password picture"));

    Label3 = new QLabel(QStringLiteral("Please enter the required password to access this media."), RzPanel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setGeometry(112, 14, 238, 48);

    Label1 = new QLabel(QStringLiteral("Enter the password"), RzPanel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(112, 84, 238, 16);

    ValueEdit = new QLineEdit(RzPanel1);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ValueEdit->setGeometry(112, 104, 238, 22);
    // The limit also cuts text set from code, such as the starting value InputValue passes in.
    ValueEdit->setMaxLength(FolderPasswordMaxLength);
    // Every character shows as "*", as the dialog was designed.
    ValueEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    ValueEdit->setEchoMode(QLineEdit::Password);
    ValueEdit->setAccessibleName(QStringLiteral("Enter the password"));
    Label1->setBuddy(ValueEdit);

    RzPanel2 = new QFrame(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    // Takes the rest of the height under RzPanel1: 197 - 156 = 41 pixels.
    RzPanel2->setGeometry(0, 156, ClientWidth, ClientHeight - 156);

    MMButton1 = new QToolButton(RzPanel2);
    MMButton1->setObjectName(QStringLiteral("MMButton1"));
    MMButton1->setGeometry(10, 8, 26, 25);
    MMButton1->setIcon(QIcon(QStringLiteral(":/icons/help.png")));
    MMButton1->setToolTip(QStringLiteral("Help"));
    MMButton1->setAccessibleName(QStringLiteral("Help"));

    OkButton = new QPushButton(QStringLiteral("OK"), RzPanel2);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(196, 8, 75, 25);
    // The edit starts empty, and textChanged does not fire until the text differs, so the disabled
    // state has to be set here.
    OkButton->setEnabled(false);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), RzPanel2);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(277, 8, 75, 25);

    // Enter and Escape are handled by the key filter below, not by Qt's
    // default-button rules.
    for (QPushButton* button : {OkButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(ValueEdit, &QLineEdit::textChanged, this, &TInputForm::ValueEditChange);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(MMButton1, &QToolButton::clicked, this, &TInputForm::MMButton1Click);

    // The dialog sees every key first, wherever the focus is.
    installEventFilter(this);
    // The search is recursive and so reaches the widgets inside the panels. It must come after all
    // of them are built, because a widget added later would not be filtered.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    ValueEdit->setFocus();
}

std::function<void()> TInputForm::setHelpHandler(std::function<void()> handler) {
    // Returning the old handler lets a caller put it back afterwards.
    return std::exchange(helpHandler(), std::move(handler));
}

void TInputForm::setPasswordEntry() {
    ValueEdit->setEchoMode(QLineEdit::Password);
}

void TInputForm::ValueEditChange() {
    // Only a length of zero disables OK; a single space counts as text.
    OkButton->setEnabled(!ValueEdit->text().isEmpty());
}

void TInputForm::MMButton1Click() {
    // The signal goes out first, then the shared handler if one is set, so listeners of this one
    // dialog and the program-wide action both run.
    emit helpRequested();
    if (const std::function<void()>& handler = helpHandler())
        handler();
}

// Returning true stops the key from reaching the focused widget or Qt's own dialog handling. With
// an empty edit, Enter clicks nothing but is still swallowed.
bool TInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool escape = key->key() == Qt::Key_Escape;
        const bool enter = isEnterKey(key->key());
        if (escape || enter) {
            // Releases and auto-repeats are swallowed without a click, so holding Enter down acts
            // once.
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
                if (escape)
                    CancelButton->click();
                else if (OkButton->isEnabled())
                    OkButton->click();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog each time it is shown. On a free area of 1920 by 1040 at the origin the
    // centres are (959, 519) and (180, 98), which puts the corner at (779, 421).
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());
}

bool InputValue(QString& value, const QString& caption, const QString* prompt, bool password) {
    TInputForm form;
    form.setWindowTitle(caption);
    if (prompt != nullptr)
        form.promptLabel()->setText(*prompt);
    // Setting a non-empty value fires textChanged, so OK is already enabled when the dialog opens.
    form.valueEdit()->setText(value);
    if (password)
        form.setPasswordEntry();
    // exec blocks in its own event loop until accept or reject; value is written only after
    // accept, so cancelling leaves the caller's text untouched.
    const bool confirmed = form.exec() == QDialog::Accepted;
    if (confirmed)
        value = form.valueEdit()->text();
    return confirmed;
}

} // namespace vistrel
