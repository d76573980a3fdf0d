// The movie panel: the movie counterpart of the picture panel, with its title
// bar, black picture area, annotation panels and media bar. No file kind opens
// it in this release, so it stays hidden and its controls keep their places.
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vistrel {

namespace {

QFrame* lowered(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

QToolButton* transportButton(const QString& name, const QString& hint, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    button->setAutoRaise(true);
    button->setFixedHeight(16);
    return button;
}

} // namespace

QWidget* TMainForm::buildMoviePanel() {
    MoviePanelControls& ui = m_ui.movie;
    const MainFormItems& it = m_ui.items;
    constexpr QAction* separator = nullptr;
    auto* movie = ui.PanelMovie = new QFrame;
    movie->setObjectName(QStringLiteral("PanelMovie"));
    movie->setFrameStyle(QFrame::Box | QFrame::Sunken);
    movie->setLineWidth(2);
    auto* column = new QVBoxLayout(movie);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);

    // Title bar with the media file's name and the zoom and navigation buttons.
    auto* title = ui.RzPanel3 = new HeaderBar(QStringLiteral("RzPanel3"), QString(), 26, movie);
    auto* mediaName = ui.Label4 = new QLabel(QStringLiteral("This is the name of the media file"), title);
    mediaName->setObjectName(QStringLiteral("Label4"));
    title->barLayout()->insertWidget(1, mediaName, 1);
    QToolBar* movieTools = ui.TBToolbar7 = title->toolBar(QStringLiteral("TBToolbar7"));
    addItems(movieTools,
             {it.TBSubmenuItem11, it.TBItem120, it.TBItem121, separator, it.TBItem126, it.TBItem127,
              it.TBItem128, it.TBItem129, separator, it.TBItem130, it.TBItem131, it.TBItem133, it.TBItem115});
    if (auto* zoomButton = qobject_cast<QToolButton*>(movieTools->widgetForAction(it.TBSubmenuItem11)))
        zoomButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(title);

    // Picture area with the hot spot panel at its right.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* pictureArea = ui.RzPanel2 = new QFrame(movie);
    pictureArea->setObjectName(QStringLiteral("RzPanel2"));
    pictureArea->setAutoFillBackground(true);
    QPalette black = pictureArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    pictureArea->setPalette(black);
    auto* splashHolder = new QVBoxLayout(pictureArea);
    auto* splash = ui.ImageMovieSplash = new QLabel(pictureArea);
    splash->setObjectName(QStringLiteral("ImageMovieSplash"));
    splash->setAlignment(Qt::AlignCenter);
    splashHolder->addWidget(splash);
    middle->addWidget(pictureArea, 1);

    auto* hotSpots = ui.PanelHotSpots = new QFrame(movie);
    hotSpots->setObjectName(QStringLiteral("PanelHotSpots"));
    hotSpots->setFixedWidth(180);
    auto* hotColumn = new QVBoxLayout(hotSpots);
    hotColumn->setContentsMargins(0, 0, 0, 0);
    hotColumn->setSpacing(0);
    auto* hotHeader = ui.RzPanel18 =
        new HeaderBar(QStringLiteral("RzPanel18"), QStringLiteral(" Hot Spots"), 22, hotSpots);
    hotColumn->addWidget(hotHeader);
    auto* buttonStrip = ui.RzPanel19 = new QFrame(hotSpots);
    buttonStrip->setObjectName(QStringLiteral("RzPanel19"));
    buttonStrip->setFixedHeight(57);
    hotColumn->addWidget(buttonStrip);
    auto* hotList = ui.vsthotspots = new QTreeWidget(hotSpots);
    hotList->setObjectName(QStringLiteral("vsthotspots"));
    hotList->setAccessibleName(QStringLiteral("Hot spots"));
    hotList->setHeaderHidden(true);
    hotColumn->addWidget(hotList, 1);
    auto* captionsHeader = ui.RzPanel12 =
        new HeaderBar(QStringLiteral("RzPanel12"), QStringLiteral(" Movie Captions"), 22, hotSpots);
    hotColumn->addWidget(captionsHeader);
    auto* captions = ui.vstmoviecaps = new QTreeWidget(hotSpots);
    captions->setObjectName(QStringLiteral("vstmoviecaps"));
    captions->setAccessibleName(QStringLiteral("Movie captions"));
    captions->setHeaderHidden(true);
    captions->setFixedHeight(45);
    hotColumn->addWidget(captions);
    hotSpots->setVisible(false);
    middle->addWidget(hotSpots);
    column->addLayout(middle, 1);

    // Hot shot list above the media bar.
    auto* clipList = ui.PanelClipList = new QFrame(movie);
    clipList->setObjectName(QStringLiteral("PanelClipList"));
    clipList->setFixedHeight(107);
    auto* clipColumn = new QVBoxLayout(clipList);
    clipColumn->setContentsMargins(0, 0, 0, 0);
    clipColumn->setSpacing(0);
    auto* clipHeader = ui.RzPanel17 =
        new HeaderBar(QStringLiteral("RzPanel17"), QStringLiteral(" Hot Shots"), 22, clipList);
    ui.TBToolbar9 = clipHeader->toolBar(QStringLiteral("TBToolbar9"));
    clipColumn->addWidget(clipHeader);
    auto* clips = ui.vstclips = new QTreeWidget(clipList);
    clips->setObjectName(QStringLiteral("vstclips"));
    clips->setAccessibleName(QStringLiteral("Hot shots"));
    clips->setHeaderHidden(true);
    clipColumn->addWidget(clips, 1);
    clipList->setVisible(false);
    column->addWidget(clipList);

    auto* spacer = ui.RzPanel20 = new QFrame(movie);
    spacer->setObjectName(QStringLiteral("RzPanel20"));
    spacer->setFixedHeight(4);
    spacer->setAutoFillBackground(true);
    spacer->setPalette(black);
    column->addWidget(spacer);

    // Media bar: transport buttons, volume, displays and the position slider.
    auto* mediaBar = ui.RzPanel5 = new QFrame(movie);
    mediaBar->setObjectName(QStringLiteral("RzPanel5"));
    mediaBar->setFixedHeight(56);
    auto* transport = ui.RzPanel8 = lowered(QStringLiteral("RzPanel8"), mediaBar);
    transport->setGeometry(4, 3, 197, 20);
    auto* transportRow = new QHBoxLayout(transport);
    transportRow->setContentsMargins(1, 1, 1, 1);
    transportRow->setSpacing(0);
    const struct {
        QToolButton* MoviePanelControls::*member;
        const char* name;
        const char* hint;
        const char* icon;
    } buttons[] = {
        {&MoviePanelControls::MMButtonRewind, "MMButtonRewind", "Rewind", "rewind"},
        {&MoviePanelControls::MMButtonForward, "MMButtonForward", "Forward", "forward"},
        {&MoviePanelControls::MMButtonPlay, "MMButtonPlay", "Play", "play"},
        {&MoviePanelControls::MMButtonPause, "MMButtonPause", "Pause", "pause"},
        {&MoviePanelControls::MMButtonStop, "MMButtonStop", "Stop", "stop"},
        {&MoviePanelControls::MMButtonFrameBack, "MMButtonFrameBack", "Frame back", "frame-back"},
        {&MoviePanelControls::MMButtonFrameForward, "MMButtonFrameForward", "Frame forward", "frame-forward"},
        {&MoviePanelControls::MMButtonLoop, "MMButtonLoop", "Continuous play loop", "loop"}};
    for (const auto& b : buttons) {
        ui.*b.member = transportButton(QString::fromLatin1(b.name), QString::fromLatin1(b.hint),
                                       QString::fromLatin1(b.icon), transport);
        transportRow->addWidget(ui.*b.member);
    }
    auto* volumeLabel = ui.Label5 = new QLabel(QStringLiteral("Volume -"), mediaBar);
    volumeLabel->setObjectName(QStringLiteral("Label5"));
    volumeLabel->move(4, 24);
    auto* volume = ui.VolumeBar = new QSlider(Qt::Horizontal, mediaBar);
    volume->setObjectName(QStringLiteral("VolumeBar"));
    volume->setAccessibleName(QStringLiteral("Volume"));
    volume->setRange(0, 7);
    volume->setValue(7);
    volume->setGeometry(61, 26, 139, 12);
    auto* plusLabel = ui.Label6 = new QLabel(QStringLiteral("+"), mediaBar);
    plusLabel->setObjectName(QStringLiteral("Label6"));
    plusLabel->move(204, 24);
    auto* displays = ui.RzPanel7 = lowered(QStringLiteral("RzPanel7"), mediaBar);
    displays->setGeometry(273, 3, 226, 35);
    auto* displayRow = new QHBoxLayout(displays);
    displayRow->setContentsMargins(4, 2, 4, 2);
    for (const char* caption : {"Pos: 00:00:00", "Len: 00:00:00"}) {
        auto* label = new QLabel(QString::fromLatin1(caption), displays);
        displayRow->addWidget(label);
    }
    auto* position = ui.VideoPositionSlider = new QSlider(Qt::Horizontal, mediaBar);
    position->setObjectName(QStringLiteral("VideoPositionSlider"));
    position->setAccessibleName(QStringLiteral("Position"));
    position->setRange(0, 100);
    position->setValue(50);
    position->setPageStep(10);
    position->setSingleStep(1);
    position->setGeometry(3, 42, 500, 11);
    column->addWidget(mediaBar);

    movie->setVisible(false);
    return movie;
}

} // namespace vistrel
