/*
 * Drives the password entry form with synthetic keys and clicks, first by itself, then through
 * InputValue, and last through CheckFolderPassword with its real dialogs. Tests on the bare form
 * read the outcome from a spy on QDialog::finished. The other tests call functions that block
 * while a dialog is open, so the steps to perform in it are handed to whenModalShown before the
 * call. The folder tests also write a scrambled password file beside a media file, then check both
 * the returned result and the last password kept.
 */
#include "browser/ui/input_form.h"

#include "browser/core/folder_password.h"
#include "browser/core/scrambler.h"
#include "browser/ui/folder_password_dialog.h"
#include "folder_password_test_support.h"
#include "modal_answer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::keyTarget;
using testing_support::whenModalShown;

// Each test starts with a fresh, empty form on screen and the focus in its edit. The spy keeps one
// entry per close, whose first argument is the dialog's result code.
class InputFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.show();
        // A fatal failure in SetUp keeps the test body from running, so no keys are sent to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.valueEdit()->setFocus();
    }
    TInputForm form; // before the spy, which watches it
    QSignalSpy finished{&form, &QDialog::finished};
};

TEST_F(InputFormTest, LooksAsDesigned) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Input"));
    EXPECT_EQ(form.size(), QSize(361, 197));
    // Equal minimum and maximum sizes mean that the user cannot resize the form.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The widgets are looked up by object name, so renaming one in the form breaks this loop; the
    // streamed name tells which one is missing.
    for (const char* name : {"RzPanel1", "RzPanel2", "RzPanel3", "Image1", "Label1", "Label3", "ValueEdit",
                             "MMButton1", "OkButton", "CancelButton"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label3"))->text(),
              QStringLiteral("Please enter the required password to access this media."));
    EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("Label3"))->wordWrap());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Enter the password"));
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Image1"))->size(), QSize(87, 125));
    EXPECT_EQ(form.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("Cancel"));
    // Help at the left, OK then Cancel at the right.
    EXPECT_LT(form.helpButton()->x(), form.okButton()->x());
    EXPECT_LT(form.okButton()->x(), form.cancelButton()->x());
    EXPECT_FALSE(form.helpButton()->accessibleName().isEmpty());
    EXPECT_FALSE(form.valueEdit()->accessibleName().isEmpty());
}

TEST_F(InputFormTest, OkIsEnabledExactlyWhileTheEditHoldsText) {
    EXPECT_FALSE(form.okButton()->isEnabled());
    QTest::keyClicks(form.valueEdit(), QStringLiteral("ab"));
    EXPECT_TRUE(form.okButton()->isEnabled());
    // The first Backspace leaves "a", so OK stays enabled; only the second empties the edit.
    QTest::keyClick(form.valueEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(form.okButton()->isEnabled());
    QTest::keyClick(form.valueEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(form.okButton()->isEnabled());
}

TEST_F(InputFormTest, EntryIsMaskedWithStars) {
    QTest::keyClicks(form.valueEdit(), QStringLiteral("abc"));
    EXPECT_EQ(form.valueEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.valueEdit()->text(), QStringLiteral("abc"));
    // Qt takes the mask character from the widget style, so this pins the star whatever the style
    // would choose, while text() still gives the real characters.
    EXPECT_EQ(form.valueEdit()->displayText(), QStringLiteral("***"));
}

TEST_F(InputFormTest, EditTakesAtMostAHundredCharacters) {
    // Of the 120 keys typed, the last 20 are dropped and the first 100 stay.
    QTest::keyClicks(form.valueEdit(), QString(120, u'k'));
    EXPECT_EQ(form.valueEdit()->text().size(), 100);
}

TEST_F(InputFormTest, EnterWithEmptyEditDoesNothing) {
    QTest::keyClick(keyTarget(&form), Qt::Key_Return);
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    QTest::keyClick(keyTarget(&form), Qt::Key_Enter);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(InputFormTest, EnterWithTextAccepts) {
    QTest::keyClicks(form.valueEdit(), QStringLiteral("pw"));
    QTest::keyClick(keyTarget(&form), Qt::Key_Return);
    // Fatal, because at(0) on an empty spy would read out of range.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
}

TEST_F(InputFormTest, KeypadEnterAcceptsEvenWithFocusOnCancel) {
    QTest::keyClicks(form.valueEdit(), QStringLiteral("pw"));
    // With the focus here, Enter could have pressed Cancel; it must accept all the same. The text
    // typed first matters, as an empty edit makes Enter do nothing.
    form.cancelButton()->setFocus();
    QTest::keyClick(keyTarget(&form), Qt::Key_Enter);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
}

TEST_F(InputFormTest, EscapeRejects) {
    QTest::keyClicks(form.valueEdit(), QStringLiteral("pw"));
    QTest::keyClick(keyTarget(&form), Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
}

TEST_F(InputFormTest, ButtonsCloseWithTheirResults) {
    QTest::keyClicks(form.valueEdit(), QStringLiteral("pw"));
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);

    // The same form is shown again after each close, and the spy is not cleared, so the results
    // gather at indexes 0, 1 and 2.
    form.show();
    QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).toInt(), QDialog::Rejected);

    form.show();
    // QDialog turns a close of its window into a reject, hence the third signal with Rejected.
    form.close(); // the frame's close box
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(finished.at(2).at(0).toInt(), QDialog::Rejected);
}

TEST_F(InputFormTest, DisabledOkIgnoresClicks) {
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(InputFormTest, HelpButtonCallsTheHelpHandlerAndStaysOpen) {
    int calls = 0;
    // The handler is static and so shared by all forms. It refers to the local counter, so the
    // previous one is put back before this test ends.
    const auto previous = TInputForm::setHelpHandler([&calls] { ++calls; });
    QSignalSpy help(&form, &TInputForm::helpRequested);
    QTest::mouseClick(form.helpButton(), Qt::LeftButton);
    TInputForm::setHelpHandler(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(help.count(), 1);
    EXPECT_TRUE(form.isVisible());
}

TEST(InputValueTest, ConfirmedValueIsTheTypedText) {
    const QString prompt = QStringLiteral("Your name, please.");
    // Registered before InputValue is called, since that call returns only once the dialog has
    // closed. The checks inside run while it is open.
    whenModalShown<TInputForm>([&prompt](TInputForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(form->promptLabel()->text(), prompt);
        EXPECT_EQ(form->valueEdit()->text(), QStringLiteral("start"));
        EXPECT_EQ(form->valueEdit()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(form->okButton()->isEnabled()); // the starting text counts
        // Selecting the starting text makes the first typed key replace it; otherwise "start"
        // would remain part of the result.
        form->valueEdit()->selectAll();
        QTest::keyClicks(form->valueEdit(), QStringLiteral("typed"));
        QTest::keyClick(form->valueEdit(), Qt::Key_Return);
    });
    QString value = QStringLiteral("start");
    // The prompt goes in as a pointer: given one, the form shows that text, and with nullptr, as
    // in the next test, it shows its standard sentence. The last argument is true here, and the
    // edit is expected to be masked.
    EXPECT_TRUE(InputValue(value, QStringLiteral("Caption"), &prompt, true));
    EXPECT_EQ(value, QStringLiteral("typed"));
}

TEST(InputValueTest, CancelLeavesTheValue) {
    whenModalShown<TInputForm>([](TInputForm* form) {
        EXPECT_EQ(form->promptLabel()->text(),
                  QStringLiteral("Please enter the required password to access this media."));
        // Text is typed before Escape so that the empty value afterwards shows it was discarded.
        QTest::keyClicks(form->valueEdit(), QStringLiteral("typed"));
        QTest::keyClick(form->valueEdit(), Qt::Key_Escape);
    });
    QString value;
    EXPECT_FALSE(InputValue(value, QStringLiteral("Caption"), nullptr, false));
    EXPECT_TRUE(value.isEmpty());
}

// The real dialogs behind CheckFolderPassword.
class FolderPasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(QStringLiteral("a.jpg"));
        ASSERT_TRUE(testing_support::writeFile(media, "x"));
    }
    // Puts the scrambled password into the media file's own folder, using the same key that
    // check() passes, so the two must change together. A failed assertion here leaves only this
    // helper, not the calling test.
    void protectWith(const QByteArray& password) {
        ASSERT_TRUE(testing_support::writeFile(dir.filePath(QStringLiteral("_info_.tv")),
                                               ScrambleForFile(password, DefaultFolderPasswordKey)));
    }
    // Blocks while a dialog is open, so each whenModalShown must come before it.
    bool check() { return CheckFolderPassword(media, lastPassword, DefaultFolderPasswordKey, prompt); }

    QTemporaryDir dir;
    QString media;
    QString lastPassword;
    DialogFolderPasswordPrompt prompt;
};

TEST_F(FolderPasswordDialogTest, RightPasswordTypedIntoTheDialog) {
    protectWith("Hidden");
    whenModalShown<TInputForm>([](TInputForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Torvenna Vistrel"));
        EXPECT_EQ(form->valueEdit()->text(), QString());
        QTest::keyClicks(form->valueEdit(), QStringLiteral("Hidden"));
        QTest::keyClick(form->valueEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(check());
    EXPECT_EQ(lastPassword, QStringLiteral("Hidden"));
}

TEST_F(FolderPasswordDialogTest, WrongPasswordShowsTheMessage) {
    protectWith("Hidden");
    QString shownText;
    QString shownCaption;
    whenModalShown<TInputForm>([&](TInputForm* form) {
        // Differs from the stored "Hidden" only in the case of its first letter, which shows that
        // the comparison minds case.
        QTest::keyClicks(form->valueEdit(), QStringLiteral("hidden"));
        QTest::keyClick(form->valueEdit(), Qt::Key_Return);
        // Registered from inside the form's steps, after Return, so that it meets the message box
        // that follows the form. The captured strings belong to the test body and outlive both
        // steps.
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            shownText = box->text();
            shownCaption = box->windowTitle();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
    });
    EXPECT_FALSE(check());
    EXPECT_EQ(
        shownText,
        QStringLiteral("The password you have entered is incorrect. Select the media file to try again."));
    EXPECT_EQ(shownCaption, QStringLiteral("Torvenna Vistrel"));
    // The rejected entry is kept too, not only a right one.
    EXPECT_EQ(lastPassword, QStringLiteral("hidden"));
}

TEST_F(FolderPasswordDialogTest, StoredPasswordOverAHundredCharactersCanNeverBeTyped) {
    // One character more than the edit takes: 100 of the 101 typed remain, so the entry cannot
    // match and the message box appears, which must be dismissed for check() to return.
    const QByteArray stored(101, 'L');
    protectWith(stored);
    whenModalShown<TInputForm>([&stored](TInputForm* form) {
        QTest::keyClicks(form->valueEdit(), QString::fromLatin1(stored));
        EXPECT_EQ(form->valueEdit()->text().size(), 100);
        QTest::keyClick(form->valueEdit(), Qt::Key_Return);
        whenModalShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    });
    EXPECT_FALSE(check());
    EXPECT_EQ(lastPassword, QString(100, u'L'));
}

TEST_F(FolderPasswordDialogTest, CancelGivesFalseSilently) {
    protectWith("Hidden");
    // A value set beforehand tells a password left alone from one that was cleared.
    lastPassword = QStringLiteral("before");
    whenModalShown<TInputForm>([](TInputForm* form) { QTest::keyClick(form->valueEdit(), Qt::Key_Escape); });
    EXPECT_FALSE(check());
    EXPECT_EQ(lastPassword, QStringLiteral("before"));
    // No steps for a message box were registered, and none may be open after the cancel.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace vistrel
