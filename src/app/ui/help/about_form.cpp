/*
 * Shows a fixed-size modal box made of one picture with an invisible link area on top. The two
 * helper widgets turn raw mouse events into signals: a full left click on the picture closes the
 * box, while a press on the link area opens the web site. Event acceptance keeps the two apart.
 */
#include "app/ui/help/about_form.h"

#include "app/ui/help/links.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace vistrel {

namespace about_detail {

void ClickablePicture::mousePressEvent(QMouseEvent* event) {
    // Pressing another button during a left press clears the flag, so that click no longer counts.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the picture cancels the click. A release passed up from the link area
    // does nothing either, because the picture never saw its press.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

void PressArea::mousePressEvent(QMouseEvent* event) {
    // Without this the press would pass on to the picture below, and the release would then close
    // the box.
    event->accept();
    emit pressed();
}

} // namespace about_detail

TfAbout::TfAbout(QWidget* parent, const QString& webSiteAddress)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      webSiteAddress_(webSiteAddress) {
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("About Torvenna Vistrel"));
    setFixedSize(PictureWidth, PictureHeight);

    auto* picture = new about_detail::ClickablePicture(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(0, 0, PictureWidth, PictureHeight);
    // Until the artwork exists the picture may be missing; the box keeps its size.
    picture->setPixmap(QPixmap(QStringLiteral(":/about.png")));
    picture->setAccessibleName(QStringLiteral("About Torvenna Vistrel"));
    picture->setAccessibleDescription(QStringLiteral("Click to close"));
    connect(picture, &about_detail::ClickablePicture::clicked, this, &TfAbout::SpeedButton3Click);

    // A child of the picture, so LinkArea is measured in the picture's own coordinates.
    auto* link = new about_detail::PressArea(picture);
    link->setObjectName(QStringLiteral("Shape1"));
    link->setGeometry(LinkArea);
    link->setCursor(Qt::PointingHandCursor);
    link->setAccessibleName(QStringLiteral("Visit Torvenna web site"));
    connect(link, &about_detail::PressArea::pressed, this, &TfAbout::Shape1MouseDown);
}

void TfAbout::SpeedButton3Click() {
    close();
}

void TfAbout::Shape1MouseDown() {
    OpenWebSite(webSiteAddress_);
}

void TfAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());
}

void ShowAboutBox(QWidget* owner, const QString& webSiteAddress) {
    TfAbout box(owner, webSiteAddress);
    box.exec();
}

} // namespace vistrel
