/*
 * Runs the modal yes/no question and answers it from a callback while it is open. Each test hands
 * askAndAnswer a function that checks or operates the message box, and compares the returned
 * MessageResult value or what the function saw. The function has to close the box in some way, or
 * AskYesNo would not return. Three outcomes are told apart: Yes, No, and Cancel for closing the
 * window without choosing.
 */
#include "app/ui/help/ask_yes_no.h"

#include "browser/modal_answer.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::keyTarget;
using testing_support::whenModalShown;

// Answers the next AskYesNo with answer and gives its result.
int askAndAnswer(MessageKind kind, std::function<void(QMessageBox*)> answer) {
    // Must come before AskYesNo, which blocks until the box is closed and leaves no later chance
    // to register the answer.
    whenModalShown<QMessageBox>(std::move(answer));
    return AskYesNo(kind, QStringLiteral("Delete it?"));
}

TEST(AskYesNoTest, EnterAnswersYes) {
    EXPECT_EQ(askAndAnswer(MessageKind::Confirmation,
                           [](QMessageBox* box) { QTest::keyClick(keyTarget(box), Qt::Key_Return); }),
              MessageResultYes);
}

TEST(AskYesNoTest, EscapeAnswersNo) {
    EXPECT_EQ(askAndAnswer(MessageKind::Confirmation,
                           [](QMessageBox* box) { QTest::keyClick(keyTarget(box), Qt::Key_Escape); }),
              MessageResultNo);
}

TEST(AskYesNoTest, ButtonsAnswerTheirOwn) {
    EXPECT_EQ(askAndAnswer(
                  MessageKind::Warning,
                  [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton); }),
              MessageResultNo);
    EXPECT_EQ(askAndAnswer(
                  MessageKind::Warning,
                  [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); }),
              MessageResultYes);
}

// Escape answers No, but closing the window answers Cancel. QMessageBox by itself treats a close
// like its escape button, which is No here, so AskYesNo has to tell the two apart. Both ways of
// closing are tried: an event to the native window and close() on the widget.
TEST(AskYesNoTest, FramesCloseBoxAnswersCancel) {
    // The window system's close request, as the frame's close box sends it.
    EXPECT_EQ(askAndAnswer(MessageKind::Confirmation,
                           [](QMessageBox* box) {
                               QCloseEvent close;
                               QCoreApplication::sendEvent(box->windowHandle(), &close);
                           }),
              MessageResultCancel);
    EXPECT_EQ(askAndAnswer(MessageKind::Confirmation, [](QMessageBox* box) { box->close(); }),
              MessageResultCancel);
}

TEST(AskYesNoTest, ShowsTextCaptionButtonsAndDefaults) {
    // The checks run inside the callback because the box exists only while AskYesNo is running.
    // The result is ignored; the last click is there to end the question.
    askAndAnswer(MessageKind::Confirmation, [](QMessageBox* box) {
        EXPECT_EQ(box->text(), QStringLiteral("Delete it?"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Torvenna Vistrel"));
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
}

struct KindCase {
    const char* name;
    MessageKind kind;
    QMessageBox::Icon icon;
};

class AskYesNoKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(AskYesNoKindTest, IconFollowsTheKind) {
    // NoIcon is in none of the cases, so the test fails if the callback never runs. Capturing by
    // reference works because askAndAnswer returns only after the box has closed.
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    askAndAnswer(GetParam().kind, [&shown](QMessageBox* box) {
        shown = box->icon();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(shown, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AskYesNoKindTest,
    ::testing::Values(KindCase{"Warning", MessageKind::Warning, QMessageBox::Warning},
                      KindCase{"Error", MessageKind::Error, QMessageBox::Critical},
                      KindCase{"Information", MessageKind::Information, QMessageBox::Information},
                      KindCase{"Confirmation", MessageKind::Confirmation, QMessageBox::Question}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace vistrel
