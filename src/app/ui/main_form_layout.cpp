// The main window's panels, splitters and status bar, docked as designed:
// menu bar and main toolbar on top, status bar at the foot, the side panel
// with folders and files at the left, the picture (or movie) panel beside it.
#include "app/ui/grip_splitter.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vistrel {

namespace {

// Builds the widgets of the main window and keeps pointers to them in the groups of m_ui.
// buildLayout leads: each builder returns a finished panel, which is then put in a layout or
// splitter that becomes its owner. The actions must exist beforehand, since the menus and toolbars
// are filled from m_ui.items. applyPanelSizes sets the stored pane sizes on splitters that are
// already built, and the paint methods draw the grips on their bars.
QFrame* newPanel(const QString& name, QWidget* parent = nullptr) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

// Giving the panel to the constructor installs the layout on it, so callers that need nothing more
// may ignore the result. The margin is the same on all four sides.
QVBoxLayout* columnLayout(QWidget* panel, int margin = 0) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return layout;
}

// The bar stays where its panel puts it: it can be neither dragged nor torn off.
QToolBar* newToolBar(const QString& name, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

} // namespace

// The order matters in two places: panes are added before their bar is fetched, and the accessible
// names come last because they read pointers the builders set.
void TMainForm::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* column = columnLayout(central);
    setCentralWidget(central);

    column->addWidget(buildMenuBarPanel());
    column->addWidget(buildMainToolbarPanel());

    TopControls& top = m_ui.top;
    top.MainSplitter = new GripSplitter(Qt::Horizontal, 9, central);
    top.MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    top.MainSplitter->addWidget(buildSidePanel());

    // The picture panel and the movie panel take the same place.
    top.PictureArea = newPanel(QStringLiteral("PictureArea"));
    // Both panels sit in one column, so whichever is shown fills the area when the other is
    // hidden.
    auto* pictureColumn = columnLayout(top.PictureArea);
    pictureColumn->addWidget(buildPicturePanel());
    pictureColumn->addWidget(buildMoviePanel());
    // The area was made without a parent; the splitter takes it over here.
    top.MainSplitter->addWidget(top.PictureArea);
    // When the window changes width, the side panel keeps its own and the picture takes the
    // difference.
    top.MainSplitter->setStretchFactor(0, 0);
    top.MainSplitter->setStretchFactor(1, 1);
    // Qt counts a splitter's handles from 0 and always hides the first, so the bar between two
    // panes is number 1. It exists only once the second pane has been added.
    top.MainSplitter->setBar(1, QStringLiteral("Splitter3"),
                             [this](QSplitterHandle* bar, QPainter& p) { Splitter3Paint(bar, p); });
    top.Splitter3 = top.MainSplitter->handle(1);
    column->addWidget(top.MainSplitter, 1);

    buildStatusBar();

    // Names a screen reader gives the bars.
    const std::pair<QWidget*, const char*> barNames[] = {
        {top.TBToolbar2, "Main toolbar"},        {top.TBToolbar8, "Media kinds"},
        {top.TBToolbar5, "Help and links"},      {m_ui.side.TBToolbar3, "Folder commands"},
        {m_ui.side.TBToolbar4, "File commands"}, {m_ui.picture.TBToolbar6, "Picture tools"},
        {m_ui.movie.TBToolbar7, "Movie tools"},  {top.TBToolbar1, "Main menu"},
        {m_ui.status.sb, "Status bar"}};
    // Each pointer in the list was read when the array was built, so a bar made later than that
    // could not be named here.
    for (const auto& [bar, spoken] : barNames)
        bar->setAccessibleName(QString::fromLatin1(spoken));
}

// The menu bar takes the spare width and the link picture keeps to the right edge.
QWidget* TMainForm::buildMenuBarPanel() {
    QFrame* panel = newPanel(QStringLiteral("PanelMenuBar"));
    m_ui.top.PanelMenuBar = panel;
    panel->setFixedHeight(25);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // buildMenus creates the bar and stores it in TBToolbar1, so it must run before that member is
    // added to the row.
    buildMenus(panel);
    row->addWidget(m_ui.top.TBToolbar1, 1);
    auto* link = new QLabel(panel);
    link->setObjectName(QStringLiteral("Image2"));
    link->setPixmap(QPixmap(QStringLiteral(":/maker-link.png")));
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(QStringLiteral("Visit Torvenna web site"));
    link->setStatusTip(QStringLiteral("Visit Torvenna web site"));
    link->setAccessibleName(QStringLiteral("Visit Torvenna web site"));
    // A label has no clicked signal. The form watches its events instead, and linkPictureClicked
    // opens the web site on a left press.
    link->installEventFilter(this);
    m_ui.top.Image2 = link;
    row->addWidget(link, 0, Qt::AlignRight | Qt::AlignVCenter);
    return panel;
}

// Three toolbars share one row of fixed height: the first two at the left, the links at the right.
QWidget* TMainForm::buildMainToolbarPanel() {
    QFrame* panel = newPanel(QStringLiteral("PanelMainToolbar"));
    m_ui.top.PanelMainToolbar = panel;
    panel->setFixedHeight(26);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const MainFormItems& it = m_ui.items;
    constexpr QAction* separator = nullptr;
    QToolBar* main = m_ui.top.TBToolbar2 = newToolBar(QStringLiteral("TBToolbar2"), panel);
    addItems(main, {it.TBItem19, it.TBItem20, it.TBItem21, separator, it.TBItem89, it.TBItem68, separator,
                    it.TBItem69, it.TBItem18});
    QToolBar* kinds = m_ui.top.TBToolbar8 = newToolBar(QStringLiteral("TBToolbar8"), panel);
    addItems(kinds, {it.TBItem122, it.TBItem123, it.TBItem124, separator, it.TBItem134, it.TBItem135,
                     it.TBItem163, it.TBItem183, it.TBItem136, it.TBItem182});
    QToolBar* links = m_ui.top.TBToolbar5 = newToolBar(QStringLiteral("TBToolbar5"), panel);
    addItems(links, {it.TBItem44, it.TBItem101, it.TBItem100, it.TBItem99});
    row->addWidget(main);
    row->addWidget(kinds);
    // The stretch takes the free width and so pushes the links to the right edge.
    row->addStretch(1);
    row->addWidget(links);
    return panel;
}

// Two splitters are nested here. The outer one parts PanelSmall from the lists, the inner one
// parts the folders from the files. Each needs both panes in place before its bar 1 is set up.
QWidget* TMainForm::buildSidePanel() {
    SidePanelControls& ui = m_ui.side;
    const MainFormItems& it = m_ui.items;
    QFrame* side = ui.PanelSide = newPanel(QStringLiteral("PanelSide"));
    side->setMinimumWidth(213);
    auto* column = columnLayout(side);

    auto* logo = ui.Image1 = new QLabel(side);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setFixedHeight(40);
    logo->setPixmap(QPixmap(QStringLiteral(":/maker-logo.png")));
    logo->setCursor(Qt::PointingHandCursor);
    logo->setToolTip(QStringLiteral("Visit Torvenna web site"));
    logo->setStatusTip(QStringLiteral("Visit Torvenna web site"));
    logo->setAccessibleName(QStringLiteral("Torvenna"));
    // Serves the same purpose as the filter on Image2: linkPictureClicked accepts a press on
    // either picture.
    logo->installEventFilter(this);
    column->addWidget(logo);
    column->addSpacing(4);

    // Small mode shows the picture above the folders, in PanelSmall.
    ui.SideSplitter = new GripSplitter(Qt::Vertical, 9, side);
    ui.SideSplitter->setObjectName(QStringLiteral("SideSplitter"));
    ui.PanelSmall = newPanel(QStringLiteral("PanelSmall"));
    columnLayout(ui.PanelSmall);
    // The hidden pane still counts as pane 0, so the lists are pane 1 and the bar between them
    // exists from the start.
    ui.PanelSmall->setVisible(false);
    ui.SideSplitter->addWidget(ui.PanelSmall);

    ui.PanelLists = newPanel(QStringLiteral("PanelLists"));
    auto* listsColumn = columnLayout(ui.PanelLists);
    ui.FoldersSplitter = new GripSplitter(Qt::Vertical, 9, ui.PanelLists);
    ui.FoldersSplitter->setObjectName(QStringLiteral("FoldersSplitter"));

    QFrame* folders = ui.PanelFolders = newPanel(QStringLiteral("PanelFolders"));
    auto* foldersColumn = columnLayout(folders);
    ui.RzPanel10 = new HeaderBar(QStringLiteral("RzPanel10"), QStringLiteral(" Folders"), 24, folders);
    ui.TBToolbar3 = ui.RzPanel10->toolBar(QStringLiteral("TBToolbar3"));
    // TBSubmenuItem6 has its menu since createItems, which lets addItems make this a split button.
    addItems(ui.TBToolbar3, {it.TBSubmenuItem6, it.TBItem25, it.TBItem26, it.TBItem27, it.TBItem28});
    foldersColumn->addWidget(ui.RzPanel10);
    ui.vet = new FolderTreeView(folders);
    foldersColumn->addWidget(ui.vet, 1);
    folders->installEventFilter(this);
    ui.FoldersSplitter->addWidget(folders);

    QFrame* files = ui.PanelFiles = newPanel(QStringLiteral("PanelFiles"));
    auto* filesColumn = columnLayout(files);
    ui.RzPanel11 = new HeaderBar(QStringLiteral("RzPanel11"), QStringLiteral(" Files"), 24, files);
    ui.TBToolbar4 = ui.RzPanel11->toolBar(QStringLiteral("TBToolbar4"));
    addItems(ui.TBToolbar4, {it.TBItem32, it.TBItem33, it.TBItem34, it.TBItem31});
    filesColumn->addWidget(ui.RzPanel11);
    // The list gets the same table of media kinds that the file commands use to tell whether a
    // file is a picture.
    ui.fvet = new FileListView(m_state.MediaKindTable, files);
    filesColumn->addWidget(ui.fvet, 1);
    QTabBar* tabs = ui.TabSet = new QTabBar(files);
    tabs->setObjectName(QStringLiteral("TabSet"));
    tabs->setAccessibleName(QStringLiteral("Media kinds"));
    // The tab indexes follow this order, from 0 for All to 3 for Sounds.
    for (const char* caption : {" All", " Images", " Movies", " Sounds"})
        tabs->addTab(QString::fromLatin1(caption));
    // The tabs lie below the list, so they are drawn hanging from its lower edge.
    tabs->setShape(QTabBar::RoundedSouth);
    filesColumn->addWidget(tabs);
    ui.FoldersSplitter->addWidget(files);
    // Extra height goes to the files, while the folders keep theirs.
    ui.FoldersSplitter->setStretchFactor(0, 0);
    ui.FoldersSplitter->setStretchFactor(1, 1);
    ui.FoldersSplitter->setBar(1, QStringLiteral("Splitter1"),
                               [this](QSplitterHandle* bar, QPainter& p) { Splitter1Paint(bar, p); });
    ui.Splitter1 = ui.FoldersSplitter->handle(1);
    listsColumn->addWidget(ui.FoldersSplitter);

    ui.SideSplitter->addWidget(ui.PanelLists);
    ui.SideSplitter->setStretchFactor(0, 0);
    ui.SideSplitter->setStretchFactor(1, 1);
    // Both bars of the side panel run across it, so they share one paint method.
    ui.SideSplitter->setBar(1, QStringLiteral("Splitter2"),
                            [this](QSplitterHandle* bar, QPainter& p) { Splitter1Paint(bar, p); });
    ui.Splitter2 = ui.SideSplitter->handle(1);
    column->addWidget(ui.SideSplitter, 1);

    side->installEventFilter(this);
    return side;
}

// From top to bottom: the header with the picture tools, a thinner header with the loading meter,
// and the picture with its notes beneath. The panel has no parent until buildLayout adds it to its
// column.
QWidget* TMainForm::buildPicturePanel() {
    PicturePanelControls& ui = m_ui.picture;
    const MainFormItems& it = m_ui.items;
    constexpr QAction* separator = nullptr;
    auto* large = ui.PanelLarge = new QFrame;
    large->setObjectName(QStringLiteral("PanelLarge"));
    large->setFrameStyle(QFrame::Box | QFrame::Sunken);
    large->setLineWidth(2);
    auto* column = columnLayout(large, 4);

    ui.RzPanel13 = new HeaderBar(QStringLiteral("RzPanel13"), QString(), 26, large);
    ui.TBToolbar6 = ui.RzPanel13->toolBar(QStringLiteral("TBToolbar6"));
    addItems(ui.TBToolbar6,
             {it.TBSubmenuItem5, it.TBItem24, it.TBItem23, it.TBItem22, separator,   it.TBItem98, it.TBItem97,
              it.TBItem15,       separator,   it.TBItem46, it.TBItem47, it.TBItem48, it.TBItem49, separator,
              it.TBItem54,       it.TBItem55, it.TBItem51, it.TBItem53, it.TBItem50, it.TBItem70});
    // The toolbar shows icons only, but this button's text carries the zoom value, so it alone is
    // switched to text. The cast gives null if Qt made some other widget for the action.
    if (auto* zoomButton = qobject_cast<QToolButton*>(ui.TBToolbar6->widgetForAction(it.TBSubmenuItem5)))
        zoomButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(ui.RzPanel13);

    ui.RzPanel15 = new HeaderBar(QStringLiteral("RzPanel15"), QString(), 18, large);
    ui.RzPanel15->captionLabel()->setFont(font());
    auto* meter = ui.Meter = new QProgressBar(ui.RzPanel15);
    meter->setObjectName(QStringLiteral("Meter"));
    meter->setRange(0, 100);
    meter->setMaximumWidth(160);
    meter->setMaximumHeight(14);
    meter->setTextVisible(false);
    meter->setAccessibleName(QStringLiteral("Loading"));
    // The meter starts hidden and takes no room in the header until it is shown.
    meter->setVisible(false);
    ui.RzPanel15->barLayout()->addWidget(meter);
    column->addWidget(ui.RzPanel15);

    ui.NotesSplitter = new GripSplitter(Qt::Vertical, 5, large);
    ui.NotesSplitter->setObjectName(QStringLiteral("NotesSplitter"));
    auto* view = ui.ivlarge = new PictureView;
    view->setObjectName(QStringLiteral("ivlarge"));
    // Keeps the splitter from squeezing the picture below 40 by 40 pixels.
    view->setMinimumSize(40, 40);
    const QString viewHint =
        QStringLiteral("To Pan: Left click and drag. To Zoom: Right click and drag up or down.");
    view->setToolTip(viewHint);
    view->setStatusTip(viewHint);
    ui.NotesSplitter->addWidget(view);

    QFrame* notes = ui.PanelNotes = newPanel(QStringLiteral("PanelNotes"));
    auto* notesColumn = columnLayout(notes);
    auto* memo = ui.RzMemo1 = new QPlainTextEdit(notes);
    memo->setObjectName(QStringLiteral("RzMemo1"));
    memo->setAccessibleName(QStringLiteral("Image notes"));
    // The notes start disabled, and their panel is hidden further down, so nothing can be typed
    // before a later step opens both.
    memo->setEnabled(false);
    notesColumn->addWidget(memo);
    notes->setVisible(false);
    notes->installEventFilter(this);
    ui.NotesSplitter->addWidget(notes);
    // Here the first pane grows: extra height goes to the picture, and the notes keep theirs.
    ui.NotesSplitter->setStretchFactor(0, 1);
    ui.NotesSplitter->setStretchFactor(1, 0);
    // The empty argument means that no paint function of the form is given for this bar, unlike
    // the other three.
    ui.NotesSplitter->setBar(1, QStringLiteral("Splitter4"), {});
    ui.Splitter4 = ui.NotesSplitter->handle(1);
    column->addWidget(ui.NotesSplitter, 1);
    return large;
}

// The first two panels have fixed widths, 210 and 200; the third takes the rest and is never
// narrower than 50.
void TMainForm::buildStatusBar() {
    StatusBarControls& ui = m_ui.status;
    ui.sb = new QStatusBar(this);
    ui.sb->setObjectName(QStringLiteral("sb"));
    ui.sb->setSizeGripEnabled(true);
    // Pointers to members let one loop create the labels and store each in its own field.
    QLabel* StatusBarControls::*const panels[3] = {&StatusBarControls::sbPanel1, &StatusBarControls::sbPanel2,
                                                   &StatusBarControls::sbPanel3};
    const int widths[3] = {210, 200, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = ui.*panels[i] = new QLabel(ui.sb);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        // Only the third panel has a stretch factor, so long messages get the free width.
        ui.sb->addWidget(panel, i == 2 ? 1 : 0);
    }
    setStatusBar(ui.sb);
}

// Needs the splitters from buildLayout and the stored sizes in their members. SideSplitter is not
// touched here.
void TMainForm::applyPanelSizes() {
    auto apply = [](GripSplitter* splitter, int index, int size) {
        // Gives one pane its stored size and the other the rest. With panes of 300 and 700 and a
        // size of 213 for pane 0, the total of 1000 is split into 213 and 787.
        QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int s : sizes)
            total += s;
        // Before the first layout the sizes can add up to 0, and the other pane would get nothing
        // or a negative size. With 0 in all and a size of 213 the total becomes 1213, which leaves
        // the other pane 1000.
        if (total <= size)
            total = size + 1000;
        sizes[index] = size;
        // 1 - index names the other pane, so this works only for splitters with exactly two.
        sizes[1 - index] = total - size;
        splitter->setSizes(sizes);
    };
    apply(m_ui.top.MainSplitter, 0, m_panelSideWidth);
    apply(m_ui.side.FoldersSplitter, 0, m_panelFoldersHeight);
    // The notes are the second pane, so their height goes to index 1 and the picture gets the
    // remainder.
    apply(m_ui.picture.NotesSplitter, 1, m_panelNotesHeight);
}

// The bars across the side panel carry a short raised grip in their middle.
void TMainForm::Splitter1Paint(QSplitterHandle* bar, QPainter& painter) {
    // The bar is wide and low, so the grip is placed by its width. The colours come from the bar's
    // own palette and change with it.
    DrawRaisedFrame(painter, HorizontalBarGrip(bar->width()), bar->palette().color(QPalette::Light),
                    bar->palette().color(QPalette::Dark));
}

void TMainForm::Splitter3Paint(QSplitterHandle* bar, QPainter& painter) {
    // This bar stands upright between the side panel and the picture, so its height places the
    // grip.
    DrawRaisedFrame(painter, VerticalBarGrip(bar->height()), bar->palette().color(QPalette::Light),
                    bar->palette().color(QPalette::Dark));
}

} // namespace vistrel
