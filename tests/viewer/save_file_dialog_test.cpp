// The save dialog as a user answers it: the filter chosen in it decides the
// format of the copy.
#include "formats/registry/qt_name_filters.h"
#include "viewer/ui/save_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

const QString BitmapAndJpeg = QStringLiteral("Windows Bitmap Files(*.bmp)|*.bmp|Jpeg files (*.jpg)|*.jpg");

// Answers the next file dialog: chooses a filter and a name, then accepts.
void AnswerNextDialog(const QString& filter, const QString& name, QString* shownTitle) {
    QTimer::singleShot(0, [=] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            *shownTitle = dialog->windowTitle();
            dialog->selectNameFilter(filter);
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
        ADD_FAILURE() << "no dialog";
    });
}

TEST(SaveFileDialog, TheChosenFilterIsReportedWhateverTheDialogShows) {
    QTemporaryDir dir;
    const QStringList filters = formats::QtNameFilters(BitmapAndJpeg);
    DialogSaveFilePrompt prompt;
    SaveDialogRequest request{QStringLiteral("Save a copy of image to"), filters, QStringLiteral("bmp"),
                              dir.path(), QStringLiteral("photo.bmp")};
    for (int index : {1, 0}) {
        QString title;
        AnswerNextDialog(filters.at(index), dir.filePath(QStringLiteral("holiday.png")), &title);
        const std::optional<SaveDialogAnswer> answer = prompt.askSaveFileName(request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->filterIndex, index);
        EXPECT_EQ(title, request.title);
    }
}

TEST(SaveFileDialog, FilterIndexOfMatchesFiltersWithOrWithoutTheirPatterns) {
    const QStringList filters = formats::QtNameFilters(BitmapAndJpeg);
    EXPECT_EQ(FilterIndexOf(filters, filters.at(1)), 1);
    EXPECT_EQ(FilterIndexOf(filters, QStringLiteral("Jpeg files (*.jpg)")), 1);
    EXPECT_EQ(FilterIndexOf(filters, QStringLiteral("Windows Bitmap Files(*.bmp)")), 0);
    EXPECT_EQ(FilterIndexOf(filters, QStringLiteral("something else")), 0);
}

TEST(QtNameFilters, KeepTheDescriptionsAndMatchBothLetterCases) {
    EXPECT_EQ(formats::QtNameFilters(
                  QStringLiteral("All images|*.bmp; *.jpg|Windows bitmaps (*.bmp)|*.bmp|Empty|")),
              QStringList({QStringLiteral("All images (*.bmp *.BMP *.jpg *.JPG)"),
                           QStringLiteral("Windows bitmaps (*.bmp) (*.bmp *.BMP)")}));
    EXPECT_TRUE(formats::QtNameFilters(QString()).isEmpty());
}

} // namespace
} // namespace vistrel
