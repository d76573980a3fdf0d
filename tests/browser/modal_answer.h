#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vistrel::testing_support {

// Calls answer with the modal dialog of type T once it is on screen; for
// answering dialogs that a function under test runs with exec(). Polls through
// the event loop, never by waiting on time; gives up (with a failure) after
// many turns so that a dialog that never comes cannot hang the test.
template <typename T> void whenModalShown(std::function<void(T*)> answer, int turnsLeft = 100000) {
    QTimer::singleShot(0, [answer = std::move(answer), turnsLeft]() mutable {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            answer(dialog);
        } else if (turnsLeft > 0) {
            whenModalShown<T>(std::move(answer), turnsLeft - 1);
        } else {
            ADD_FAILURE() << "the expected dialog never showed";
        }
    });
}

// The widget that takes keys typed into dialog: its focus widget if any.
inline QWidget* keyTarget(QWidget* dialog) {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && dialog->isAncestorOf(focus) ? focus : dialog;
}

} // namespace vistrel::testing_support
