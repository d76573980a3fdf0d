#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistrel {

// The small password dialog of protected folders: a picture, a prompt, a
// masked edit of at most 100 characters, and Help, OK and Cancel. OK is
// enabled exactly while the edit is not empty; Enter presses OK (and does
// nothing while OK is disabled), Escape presses Cancel.
class TInputForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 361;
    static constexpr int ClientHeight = 197;

    explicit TInputForm(QWidget* parent = nullptr);

    // What the help button does in every such dialog; the program points it
    // at its help file's welcome page. Gives back the previous handler.
    static std::function<void()> setHelpHandler(std::function<void()> handler);

    QLabel* promptLabel() const { return Label3; }
    QLineEdit* valueEdit() const { return ValueEdit; }
    QPushButton* okButton() const { return OkButton; }
    QPushButton* cancelButton() const { return CancelButton; }
    QToolButton* helpButton() const { return MMButton1; }

    // Masks the entry; the edit is masked from the start, so this only repeats it.
    void setPasswordEntry();

signals:
    void helpRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ValueEditChange();
    void MMButton1Click();

    QFrame* RzPanel1 = nullptr;
    QFrame* RzPanel2 = nullptr;
    QFrame* RzPanel3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* ValueEdit = nullptr;
    QToolButton* MMButton1 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

// Asks for a value in a TInputForm with the given caption; prompt, when
// given, replaces the dialog's own prompt text. value is the starting text and,
// when the user confirms with OK, the text typed. True exactly when confirmed.
bool InputValue(QString& value, const QString& caption, const QString* prompt, bool password);

} // namespace vistrel
