// The movie panel: the movie counterpart of the picture panel, with its title
// bar, black picture area, annotation panels and media bar. No file kind opens
// it in this release, so it stays hidden and its controls keep their places.
#include "annotations/core/annotation_texts.h"
#include "app/core/media_bar.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"
#include "app/ui/mm_button.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QSlider>
#include <QToolBar>
#include <QTreeView>

namespace vistrel {

namespace {

// The sunken box that buildMediaBar puts around the transport buttons and around the displays. The
// parent owns the frame, so callers keep only a plain pointer.
QFrame* lowered(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

// The one hint serves as tool tip, status bar text and accessible name. The accessible name
// matters most for buttons whose caption is a bare sign: "-" stands on both MMButton7 and
// MMButton5, and only the hint tells height from width.
MMButton* mediaButton(const QString& name, const QString& hint, QWidget* parent) {
    auto* button = new MMButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAccessibleName(hint);
    return button;
}

MMButton* pictureButton(const QString& name, const QString& hint, const QString& icon, QWidget* parent) {
    MMButton* button = mediaButton(name, hint, parent);
    // The icon argument is a bare file name inside the Qt resources: "rewind" becomes
    // ":/icons/rewind.png". A name with no such resource raises no error; the button just stays
    // without a picture.
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    return button;
}

// Common setup for the hot shot, hot spot and caption lists: flat rows, chosen whole and one at a
// time. No model is set here, so the columns and rows have to come from elsewhere.
QTreeView* annotationList(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* list = new QTreeView(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setRootIsDecorated(false);
    // The view measures one row and takes its height for all of them, so a model or delegate must
    // not give rows of differing heights.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    return list;
}

// The digit count must cover the longest text expected, and a colon takes a place too: "00:00:00"
// needs 8.
QLCDNumber* lcd(const QString& name, int digits, const QString& shown, QWidget* parent) {
    auto* display = new QLCDNumber(digits, parent);
    display->setObjectName(name);
    display->setSegmentStyle(QLCDNumber::Flat);
    display->setFrameStyle(QFrame::NoFrame);
    display->display(shown);
    return display;
}

} // namespace

// Stacks the title bar, the body, a thin black strip and the media bar, and stores each control in
// m_ui.movie as it goes. createVideoView and connectMediaHandlers read those pointers, so they
// must run after this. The actions in m_ui.items must exist before it, since their pointers are
// copied into the tool bar lists. The panel is returned without a parent, so the caller has to
// place it in a widget that will own it.
QWidget* TMainForm::buildMoviePanel() {
    MoviePanelControls& ui = m_ui.movie;
    const MainFormItems& it = m_ui.items;
    // A null action in the lists below marks the gap between two groups of buttons.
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
    // Placeholder text; showMovie puts the file's name here, and a playback failure appends its
    // message to it.
    auto* mediaName = ui.Label4 = new QLabel(QStringLiteral("This is the name of the media file"), title);
    mediaName->setObjectName(QStringLiteral("Label4"));
    // Stretch 1 gives the name the spare width of the bar.
    title->barLayout()->insertWidget(1, mediaName, 1);
    QToolBar* movieTools = ui.TBToolbar7 = title->toolBar(QStringLiteral("TBToolbar7"));
    addItems(movieTools,
             {it.TBSubmenuItem11, it.TBItem120, it.TBItem121, separator, it.TBItem126, it.TBItem127,
              it.TBItem128, it.TBItem129, separator, it.TBItem130, it.TBItem131, it.TBItem133, it.TBItem115});
    // The tool bar makes the button for an action only when the action is added, so this has to
    // follow addItems. If the widget is not a QToolButton, the cast gives null and the style is
    // left alone.
    if (auto* zoomButton = qobject_cast<QToolButton*>(movieTools->widgetForAction(it.TBSubmenuItem11)))
        zoomButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(title);

    // The body: the picture area with the hot spot panel at its right, and
    // the hot shot list on whichever side its placement commands chose.
    auto* body = m_movieBody = new QBoxLayout(QBoxLayout::TopToBottom);
    body->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* pictureArea = ui.RzPanel2 = new QFrame(movie);
    pictureArea->setObjectName(QStringLiteral("RzPanel2"));
    // A child widget does not paint its own background unless told to; without this the black
    // palette below would not show.
    pictureArea->setAutoFillBackground(true);
    QPalette black = pictureArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    pictureArea->setPalette(black);
    // This layout must exist before createVideoView runs, as that adds the video view to
    // RzPanel2's layout. The splash label and the video view then take turns in it: showMovie
    // hides the splash and shows the view, leaveMovie does the reverse.
    auto* splashHolder = new QVBoxLayout(pictureArea);
    auto* splash = ui.ImageMovieSplash = new QLabel(pictureArea);
    splash->setObjectName(QStringLiteral("ImageMovieSplash"));
    splash->setAlignment(Qt::AlignCenter);
    splashHolder->addWidget(splash);
    // Only the picture area stretches; the hot spot panel beside it has a fixed width, so widening
    // the window widens the picture.
    middle->addWidget(pictureArea, 1);
    middle->addWidget(buildHotSpotPanel(movie));
    body->addLayout(middle, 1);

    auto* clipList = ui.PanelClipList = new QFrame(movie);
    clipList->setObjectName(QStringLiteral("PanelClipList"));
    clipList->setFixedHeight(107);
    auto* clipColumn = new QVBoxLayout(clipList);
    clipColumn->setContentsMargins(0, 0, 0, 0);
    clipColumn->setSpacing(0);
    auto* clipHeader = ui.RzPanel17 =
        new HeaderBar(QStringLiteral("RzPanel17"), QString::fromLatin1(HotShotsHeader), 22, clipList);
    ui.TBToolbar9 = clipHeader->toolBar(QStringLiteral("TBToolbar9"));
    addItems(ui.TBToolbar9,
             {it.TBItem189, it.TBItem188, it.TBItem187, it.TBItem186, separator, it.TBItem153});
    clipColumn->addWidget(clipHeader);
    auto* clips = ui.vstclips =
        annotationList(QStringLiteral("vstclips"), QStringLiteral("Hot shots"), clipList);
    clips->setHeaderHidden(true);
    clipColumn->addWidget(clips, 1);
    // Hidden explicitly, because setMoviesAndSoundsShown reads isHidden() to set the mark of
    // TBItem144. That flag belongs to this panel alone, so the mark is right even while the whole
    // movie panel is out of sight.
    clipList->setVisible(false);
    body->addWidget(clipList);
    column->addLayout(body, 1);

    auto* spacer = ui.RzPanel20 = new QFrame(movie);
    spacer->setObjectName(QStringLiteral("RzPanel20"));
    spacer->setFixedHeight(4);
    spacer->setAutoFillBackground(true);
    // Reuses the picture area's palette, so the strip looks like a continuation of the picture
    // down to the media bar.
    spacer->setPalette(black);
    column->addWidget(spacer);
    column->addWidget(buildMediaBar(movie));

    // Without this the panel would appear together with its parent. showMovie shows it and hides
    // PanelLarge in the same step, and leaveMovie swaps them back.
    movie->setVisible(false);
    return movie;
}

// A column of fixed width: header, button strip, hot spot list, then the captions header and list.
// Only the hot spot list stretches, so it takes up each change in height.
QWidget* TMainForm::buildHotSpotPanel(QWidget* parent) {
    MoviePanelControls& ui = m_ui.movie;
    auto* hotSpots = ui.PanelHotSpots = new QFrame(parent);
    hotSpots->setObjectName(QStringLiteral("PanelHotSpots"));
    hotSpots->setFixedWidth(180);
    auto* hotColumn = new QVBoxLayout(hotSpots);
    hotColumn->setContentsMargins(0, 0, 0, 0);
    hotColumn->setSpacing(0);
    auto* hotHeader = ui.RzPanel18 =
        new HeaderBar(QStringLiteral("RzPanel18"), QString::fromLatin1(HotSpotsHeader), 22, hotSpots);
    ui.TBToolbar10 = hotHeader->toolBar(QStringLiteral("TBToolbar10"));
    addItems(ui.TBToolbar10, {m_ui.items.TBItem154});
    hotColumn->addWidget(hotHeader);

    // The rectangle buttons repeat while held; the keyframe buttons click once.
    auto* strip = ui.RzPanel19 = new QFrame(hotSpots);
    strip->setObjectName(QStringLiteral("RzPanel19"));
    strip->setFixedHeight(57);
    // Eight columns: row 0 holds one rectangle button in each, row 1 four keyframe buttons over
    // two columns each. The sizes are tight: 8 buttons of 21 pixels, 7 gaps of 1 and margins of 2
    // + 2 make 179 of the panel's 180 pixels, so a wider button or one more column would not fit.
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    // Rows stand in display order, not in the order of the member names. The tag is what tells the
    // buttons apart by number: 1 to 4 move the rectangle, 5 and 6 change its height, 7 and 8 its
    // width.
    const struct {
        MMButton* MoviePanelControls::*member;
        const char* name;
        const char* caption;
        const char* hint;
        int tag;
    } rectangleButtons[] = {{&MoviePanelControls::MMButton3, "MMButton3", "^", "Move rectangle up", 1},
                            {&MoviePanelControls::MMButton4, "MMButton4", "v", "Move rectangle down", 2},
                            {&MoviePanelControls::MMButton1, "MMButton1", "<", "Move rectangle left", 3},
                            {&MoviePanelControls::MMButton2, "MMButton2", ">", "Move rectangle right", 4},
                            {&MoviePanelControls::MMButton7, "MMButton7", "-", "Decrease height", 5},
                            {&MoviePanelControls::MMButton8, "MMButton8", "+", "Increase height", 6},
                            {&MoviePanelControls::MMButton5, "MMButton5", "-", "Decrease width", 7},
                            {&MoviePanelControls::MMButton6, "MMButton6", "+", "Increase width", 8}};
    int place = 0;
    for (const auto& b : rectangleButtons) {
        // The member pointer picks the field to fill, so the first pass stores its button in
        // ui.MMButton3. A row naming the wrong member would overwrite another button's pointer and
        // leave its own field unset.
        MMButton* button = ui.*b.member =
                               mediaButton(QString::fromLatin1(b.name), QString::fromLatin1(b.hint), strip);
        button->setText(QString::fromLatin1(b.caption));
        button->setTag(b.tag);
        button->setAutoRepeatClicks(true);
        button->setDelay(50);
        button->setFixedSize(21, 18);
        grid->addWidget(button, 0, place++);
    }
    const struct {
        MMButton* MoviePanelControls::*member;
        const char* name;
        const char* hint;
        const char* icon;
    } keyframeButtons[] = {
        {&MoviePanelControls::MMButton9, "MMButton9", "Start keyframe", "keyframe-start"},
        {&MoviePanelControls::MMButton10, "MMButton10", "End keyframe", "keyframe-end"},
        {&MoviePanelControls::MMButton11, "MMButton11", "Start play point", "play-point-start"},
        {&MoviePanelControls::MMButton12, "MMButton12", "Stop play point", "play-point-stop"}};
    // Counts columns afresh for the second row, now in steps of two: the buttons start at 0, 2, 4
    // and 6, and the last one ends in column 7, so no ninth column appears.
    place = 0;
    for (const auto& b : keyframeButtons) {
        MMButton* button = ui.*b.member =
                               pictureButton(QString::fromLatin1(b.name), QString::fromLatin1(b.hint),
                                             QString::fromLatin1(b.icon), strip);
        button->setFixedSize(25, 23);
        grid->addWidget(button, 1, place, 1, 2, Qt::AlignLeft);
        place += 2;
    }
    hotColumn->addWidget(strip);

    ui.vsthotspots = annotationList(QStringLiteral("vsthotspots"), QStringLiteral("Hot spots"), hotSpots);
    hotColumn->addWidget(ui.vsthotspots, 1);
    auto* captionsHeader = ui.RzPanel12 =
        new HeaderBar(QStringLiteral("RzPanel12"), QString::fromLatin1(MovieCaptionsHeader), 22, hotSpots);
    hotColumn->addWidget(captionsHeader);
    auto* captions = ui.vstmoviecaps =
        annotationList(QStringLiteral("vstmoviecaps"), QStringLiteral("Movie captions"), hotSpots);
    captions->setHeaderHidden(true);
    captions->setFixedHeight(45);
    hotColumn->addWidget(captions);
    // Starts hidden like the hot shot panel; its isHidden() decides the mark of TBItem159.
    hotSpots->setVisible(false);
    return hotSpots;
}

// The media bar places its parts itself, as the resize rule moves the displays.
QWidget* TMainForm::buildMediaBar(QWidget* parent) {
    // No layout manages this bar: its children get fixed geometry here, and RzPanel5Resize and
    // placeTransportButtons move them later. A control added to the bar must be positioned by hand
    // as well.
    MoviePanelControls& ui = m_ui.movie;
    auto* mediaBar = ui.RzPanel5 = new QFrame(parent);
    mediaBar->setObjectName(QStringLiteral("RzPanel5"));
    mediaBar->setFixedHeight(56);
    // The form receives the bar's events through its event filter; with no layout, nothing else
    // would react to a new size.
    mediaBar->installEventFilter(this);
    auto* transport = ui.RzPanel8 = lowered(QStringLiteral("RzPanel8"), mediaBar);
    transport->setGeometry(4, 3, TransportButtonsWidth, 20);
    transport->setAutoFillBackground(true);
    QPalette face = transport->palette();
    face.setColor(QPalette::Window, QColor(143, 158, 152));
    // Child buttons inherit the palette, so the Button colour set here reaches them, while Window
    // colours the frame itself.
    face.setColor(QPalette::Button, QColor(143, 158, 152));
    transport->setPalette(face);
    auto* transportRow = new QHBoxLayout(transport);
    transportRow->setContentsMargins(1, 1, 1, 1);
    transportRow->setSpacing(0);
    // Repeats is for steps that go on while the button is held, Grouped for the buttons that
    // exclude each other, and Toggle for Loop, which stays out of the group because looping has to
    // be possible while Play is down.
    enum Kind { Repeats, Grouped, Toggle };
    const struct {
        MMButton* MoviePanelControls::*member;
        const char* name;
        const char* hint;
        const char* icon;
        Kind kind;
    } buttons[] = {
        {&MoviePanelControls::MMButtonRewind, "MMButtonRewind", "Rewind", "rewind", Repeats},
        {&MoviePanelControls::MMButtonForward, "MMButtonForward", "Forward", "forward", Repeats},
        {&MoviePanelControls::MMButtonPlay, "MMButtonPlay", "Play", "play", Grouped},
        {&MoviePanelControls::MMButtonPause, "MMButtonPause", "Pause", "pause", Grouped},
        {&MoviePanelControls::MMButtonStop, "MMButtonStop", "Stop", "stop", Grouped},
        {&MoviePanelControls::MMButtonFrameBack, "MMButtonFrameBack", "Frame back", "frame-back", Repeats},
        {&MoviePanelControls::MMButtonFrameForward, "MMButtonFrameForward", "Frame forward", "frame-forward",
         Repeats},
        {&MoviePanelControls::MMButtonLoop, "MMButtonLoop", "Continuous play loop", "loop", Toggle}};
    // Play, Pause and Stop: one always down once any was clicked.
    m_transportGroup = new QButtonGroup(this);
    // Other code relies on this: checking Pause after a frame step, or Stop when a movie ends,
    // releases Play by itself. An exclusive group also refuses to uncheck its checked button,
    // which is why showMovie switches this off for a moment to clear all three.
    m_transportGroup->setExclusive(true);
    for (const auto& b : buttons) {
        MMButton* button = ui.*b.member =
                               pictureButton(QString::fromLatin1(b.name), QString::fromLatin1(b.hint),
                                             QString::fromLatin1(b.icon), transport);
        // The 20 pixel frame less its border of 1 and the layout margin of 1 at top and bottom
        // leaves exactly 16.
        button->setFixedHeight(16);
        // Play alone has no fixed width; with the stretch given below it fills what the seven
        // buttons of 23 pixels leave of the row.
        if (b.member != &MoviePanelControls::MMButtonPlay)
            button->setFixedWidth(23);
        switch (b.kind) {
        case Repeats:
            button->setAutoRepeatClicks(true);
            button->setDelay(50);
            break;
        case Grouped:
            button->setCheckable(true);
            m_transportGroup->addButton(button);
            break;
        case Toggle:
            button->setCheckable(true);
            break;
        }
        transportRow->addWidget(button, b.member == &MoviePanelControls::MMButtonPlay ? 1 : 0);
    }

    auto* volumeLabel = ui.Label5 = new QLabel(QStringLiteral("Volume -"), mediaBar);
    volumeLabel->setObjectName(QStringLiteral("Label5"));
    volumeLabel->move(4, 24);
    auto* volume = ui.VolumeBar = new QSlider(Qt::Horizontal, mediaBar);
    volume->setObjectName(QStringLiteral("VolumeBar"));
    volume->setAccessibleName(QStringLiteral("Volume"));
    // Eight steps, starting at the loudest. The raw value goes to the player's setVolumeStep, both
    // when a movie opens and when the slider moves, so the range must match what that accepts.
    volume->setRange(0, 7);
    volume->setValue(7);
    volume->setGeometry(61, 26, 139, 12);
    auto* plusLabel = ui.Label6 = new QLabel(QStringLiteral("+"), mediaBar);
    plusLabel->setObjectName(QStringLiteral("Label6"));
    plusLabel->move(204, 24);

    // Position and length: a clock over a nine-digit number each.
    auto* displays = ui.RzPanel7 = lowered(QStringLiteral("RzPanel7"), mediaBar);
    displays->setGeometry(273, 3, MediaDisplaysWidth, 35);
    auto* displayGrid = new QGridLayout(displays);
    displayGrid->setContentsMargins(3, 1, 3, 1);
    displayGrid->setHorizontalSpacing(3);
    displayGrid->setVerticalSpacing(0);
    const QString zeroTime = QStringLiteral("00:00:00");
    // The numbering crosses over: RzLEDDisplay2 is the position and RzLEDDisplay1 the length, yet
    // VrNum1 is the position number and VrNum2 the length number. Timer1Timer writes the position
    // pair, the durationChanged handler the length pair.
    ui.RzLEDDisplay2 = lcd(QStringLiteral("RzLEDDisplay2"), 8, zeroTime, displays);
    ui.RzLEDDisplay2->setAccessibleName(QStringLiteral("Position"));
    ui.RzLEDDisplay1 = lcd(QStringLiteral("RzLEDDisplay1"), 8, zeroTime, displays);
    ui.RzLEDDisplay1->setAccessibleName(QStringLiteral("Length"));
    ui.VrNum1 = lcd(QStringLiteral("VrNum1"), 9, QStringLiteral("0"), displays);
    ui.VrNum1->setAccessibleName(QStringLiteral("Position number"));
    ui.VrNum2 = lcd(QStringLiteral("VrNum2"), 9, QStringLiteral("0"), displays);
    ui.VrNum2->setAccessibleName(QStringLiteral("Length number"));
    displayGrid->addWidget(new QLabel(QStringLiteral("Pos:"), displays), 0, 0);
    displayGrid->addWidget(ui.RzLEDDisplay2, 0, 1);
    displayGrid->addWidget(new QLabel(QStringLiteral("Len:"), displays), 0, 2);
    displayGrid->addWidget(ui.RzLEDDisplay1, 0, 3);
    // The numbers sit in the columns of their clocks, 1 for position and 3 for length, so the
    // labels of row 0 serve both rows.
    displayGrid->addWidget(ui.VrNum1, 1, 1);
    displayGrid->addWidget(ui.VrNum2, 1, 3);

    auto* position = ui.VideoPositionSlider = new QSlider(Qt::Horizontal, mediaBar);
    position->setObjectName(QStringLiteral("VideoPositionSlider"));
    position->setAccessibleName(QStringLiteral("Position"));
    // Placeholder range and value. Once a movie's length is known the range becomes 0 to that
    // length in milliseconds, and the timer tick sets the value, so a slider value is then a
    // position to seek to.
    position->setRange(0, 100);
    position->setValue(50);
    position->setPageStep(10);
    position->setSingleStep(1);
    position->setGeometry(3, 42, 500, 11);
    return mediaBar;
}

// The displays keep 3 pixels from the bar's right edge, clear of the volume
// controls; the position slider runs along the bar's bottom.
void TMainForm::RzPanel5Resize() {
    MoviePanelControls& ui = m_ui.movie;
    const int barWidth = ui.RzPanel5->width();
    // An empty result means there is no place to give for this width, and the displays stay where
    // they are.
    if (const std::optional<int> left = MediaDisplaysLeft(barWidth, ui.RzPanel7->width()))
        ui.RzPanel7->move(*left, ui.RzPanel7->y());
    constexpr int border = 3;
    // With the bar 56 high the top is 56 - 3 - 11 = 42, the same as the starting geometry; a bar
    // 506 wide gives a slider of 500. Below 6 pixels the width would turn negative, so it is held
    // at 0.
    ui.VideoPositionSlider->setGeometry(border, ui.RzPanel5->height() - border - 11,
                                        qMax(0, barWidth - 2 * border), 11);
    // In view mode 2 the transport buttons are placed again at each resize; in the other modes a
    // resize leaves them where they were.
    if (m_state.ViewMode == 2)
        placeTransportButtons();
}

// Reads the view mode and the current widths and moves the transport frame to match. A resize
// calls this for mode 2 only, so a change of m_state.ViewMode needs a call of its own.
void TMainForm::placeTransportButtons() {
    MoviePanelControls& ui = m_ui.movie;
    const TransportButtonsPlace place =
        TransportButtonsPlaceFor(m_state.ViewMode, ui.RzPanel5->width(), ui.RzPanel8->width());
    ui.RzPanel8->move(place.Left, place.Top);
    // The frame was created before the volume controls and the displays, so these lie above it
    // where they overlap; raising it keeps the buttons visible and clickable in this mode.
    if (m_state.ViewMode == 0)
        ui.RzPanel8->raise();
}

} // namespace vistrel
