#pragma once

#include "app/core/help/maker_links.h"

#include <QDialog>
#include <QLabel>

namespace vistrel {

// The about box: one picture; a click on it closes the box, a press on the
// link line of the picture (Shape1) opens the maker's web site and leaves the
// box open.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 341;
    static constexpr int PictureHeight = 276;
    // The web address line drawn on the picture.
    static constexpr QRect LinkArea{72, 200, 201, 13};

    explicit TfAbout(QWidget* parent = nullptr, const QString& webSiteAddress = DefaultWebSiteAddress);

    // A click on the picture.
    void SpeedButton3Click();
    // A press with any button on the link line.
    void Shape1MouseDown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString webSiteAddress_;
};

// Shows the about box modally over owner and destroys it when it closes.
void ShowAboutBox(QWidget* owner, const QString& webSiteAddress = DefaultWebSiteAddress);

namespace about_detail {

// A picture that reports a left-button click (press and release on it).
class ClickablePicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// An invisible area that reports a press with any mouse button.
class PressArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace about_detail

} // namespace vistrel
