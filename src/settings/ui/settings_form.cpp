/*
 * Builds the settings dialog in code and carries its values from the window to the controls and
 * back. The constructor lays out four groups and a button row, lets FormCreate fill the controls,
 * then disables what the desktop cannot support. While the user edits, the two number edits
 * correct themselves through the shared dialog rules. Save corrects them once more, collects the
 * controls with values() and passes the result to ApplySettingsDialog; Cancel and the close box
 * skip that step.
 */
#include "settings/ui/settings_form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace vistrel {

namespace {

// The caption doubles as the accessible name. The object name lets the box be found with
// findChild.
QCheckBox* newCheckBox(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    return box;
}

QGroupBox* newGroup(const QString& caption, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setAccessibleName(caption);
    return group;
}

} // namespace

// Order matters here: controls must exist before FormCreate fills them, and the layouts must be
// complete before sizeHint is asked for the fixed size. The target is kept by reference and must
// outlive the dialog.
TSettings::TSettings(const SettingsDialogValues& present, SettingsDialogTarget& target,
                     SettingsFormOptions options, QWidget* parent)
    : QDialog(parent), m_target(target), m_options(std::move(options)) {
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Torvenna Vistrel Settings"));
    // A fixed dialog frame: a title and a close box, nothing to resize with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Asking for a font that is not installed would get some substitute, so without Verdana the
    // dialog keeps its default font and size.
    if (QFontDatabase::families().contains(QStringLiteral("Verdana")))
        setFont(QFont(QStringLiteral("Verdana"), 8));

    auto* view = newGroup(QStringLiteral("View"), this);
    CheckBox1 = newCheckBox(view, "CheckBox1", QStringLiteral("Show folders"));
    CheckBox2 = newCheckBox(view, "CheckBox2", QStringLiteral("Show image notes"));
    CheckBox3 = newCheckBox(view, "CheckBox3", QStringLiteral("Show main toolbar"));
    CheckBox4 = newCheckBox(view, "CheckBox4", QStringLiteral("Show status bar"));
    CheckBox5 = newCheckBox(view, "CheckBox5", QStringLiteral("Show mouse tooltips"));
    CheckBox12 = newCheckBox(view, "CheckBox12", QStringLiteral("Movies and sounds"));
    CheckBox12->setToolTip(
        QStringLiteral("List, play and annotate movie and sound files beside the pictures"));
    auto* viewLayout = new QVBoxLayout(view);
    for (QWidget* w : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox12})
        viewLayout->addWidget(w);

    auto* startup = newGroup(QStringLiteral("Startup"), this);
    CheckBox6 = newCheckBox(startup, "CheckBox6", QStringLiteral("Load last image"));
    CheckBox7 = newCheckBox(startup, "CheckBox7", QStringLiteral("Start in minimized state"));
    CheckBox8 = newCheckBox(startup, "CheckBox8", QStringLiteral("Minimize to System Tray"));
    auto* startupLayout = new QVBoxLayout(startup);
    for (QWidget* w : {CheckBox6, CheckBox7, CheckBox8})
        startupLayout->addWidget(w);

    auto* window = newGroup(QStringLiteral("Main Window"), this);
    CheckBox9 = newCheckBox(window, "CheckBox9", QStringLiteral("Snap to edges of desktop"));
    // newNumberEdit makes the edit a child of the dialog; adding it to the group's layout below
    // moves it into the group box.
    RzMultiEdit1 =
        newNumberEdit(QStringLiteral("RzMultiEdit1"), QStringLiteral("Snap threshhold"), SnapThresholdRange);
    auto* windowLayout = new QGridLayout(window);
    windowLayout->addWidget(CheckBox9, 0, 0, 1, 2);
    // The label takes its text from the edit's accessible name, so the visible caption and the one
    // read to assistive tools cannot differ.
    auto* thresholdLabel = new QLabel(RzMultiEdit1->accessibleName(), window);
    thresholdLabel->setBuddy(RzMultiEdit1);
    windowLayout->addWidget(thresholdLabel, 1, 0);
    windowLayout->addWidget(RzMultiEdit1, 1, 1);

    auto* jpeg = newGroup(QStringLiteral("JPeg saving defaults"), this);
    CheckBox11 = newCheckBox(jpeg, "CheckBox11", QStringLiteral("Progressive"));
    RzMultiEdit3 =
        newNumberEdit(QStringLiteral("RzMultiEdit3"), QStringLiteral("Quality percentage"), JpegQualityRange);
    auto* jpegLayout = new QGridLayout(jpeg);
    jpegLayout->addWidget(CheckBox11, 0, 0, 1, 2);
    auto* qualityLabel = new QLabel(RzMultiEdit3->accessibleName(), jpeg);
    qualityLabel->setBuddy(RzMultiEdit3);
    jpegLayout->addWidget(qualityLabel, 1, 0);
    jpegLayout->addWidget(RzMultiEdit3, 1, 1);

    auto* groups = new QGridLayout;
    groups->addWidget(view, 0, 0);
    groups->addWidget(startup, 1, 0);
    groups->addWidget(window, 0, 1);
    groups->addWidget(jpeg, 1, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    Button3 = new QPushButton(QStringLiteral("&Help"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Set without the ampersand, which in the button's text marks the shortcut letter.
    Button3->setAccessibleName(QStringLiteral("Help"));
    Button1 = new QPushButton(QStringLiteral("&Save"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Save"));
    // Enter saves, unless another button has the focus.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    // The stretch keeps Help at one end and Save and Cancel together at the other.
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addStretch();
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TSettings::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSettings::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] {
        // The help function is optional, and calling an empty std::function would throw.
        if (m_options.help)
            m_options.help();
    });

    FormCreate(present);
    disableWhatTheDesktopCannotDo();

    // A fixed frame, at least the designed client size, centred on the screen.
    setFixedSize(sizeHint().expandedTo(QSize(427, 318)));
    // The parent's screen comes first, so with several monitors the dialog opens where the main
    // window is. Example: an available area of 1920 x 1040 at 0, 0 has its centre at 959, 519, so
    // a dialog of 427 x 318 is moved to 746, 361.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Makes an edit for whole numbers that keeps itself within range. The lambdas copy range, because
// the parameter is gone by the time they run, and they are tied to the edit, so they end with it.
QLineEdit* TSettings::newNumberEdit(const QString& name, const QString& caption, EditRange range) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits only, so no sign can be typed. The empty text must stay acceptable: it lets the user
    // clear the edit to retype, and editingFinished, which does the final correction, is not sent
    // for unacceptable input. Twelve digits can exceed a 32-bit integer, so the rules that read
    // the text must cope with that.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), edit));
    edit->setMaximumWidth(60);
    // Too large a number is pulled down at once; an empty or too small one
    // waits until the edit is left, so that retyping gives what was typed.
    connect(edit, &QLineEdit::textChanged, edit, [edit, range](const QString& text) {
        const QString corrected = TextAfterKeystroke(text, range);
        // setText sends textChanged again and so runs this lambda a second time. The comparison
        // ends that chain once the text needs no more correction.
        if (corrected != text)
            edit->setText(corrected);
    });
    // Runs when Enter is pressed or the edit loses the focus.
    connect(edit, &QLineEdit::editingFinished, edit,
            [edit, range] { edit->setText(ClampedEditText(edit->text(), range)); });
    return edit;
}

// Runs after the edits are connected, so the texts set here pass through the same correction as
// typed ones.
void TSettings::FormCreate(const SettingsDialogValues& present) {
    CheckBox1->setChecked(present.showFolders);
    CheckBox2->setChecked(present.showNotes);
    CheckBox3->setChecked(present.showMainToolbar);
    CheckBox4->setChecked(present.showStatusBar);
    CheckBox5->setChecked(present.showHints);
    CheckBox9->setChecked(present.snapToDesk);
    // A stored value out of range shows already corrected.
    RzMultiEdit1->setText(QString::number(ClampToRange(present.snapThreshold, SnapThresholdRange)));
    CheckBox6->setChecked(present.loadLastImage);
    CheckBox7->setChecked(present.startMinimized);
    CheckBox8->setChecked(present.minimizeToTray);
    CheckBox11->setChecked(present.jpegProgressive);
    CheckBox12->setChecked(present.showMoviesAndSounds);
    RzMultiEdit3->setText(QString::number(ClampToRange(present.jpegQuality, JpegQualityRange)));
}

// The boxes keep their values, so that Save leaves them as they were.
void TSettings::disableWhatTheDesktopCannotDo() {
    // The options are looked at once, during construction. A notification area that appears while
    // the dialog is open does not enable the boxes.
    if (!m_options.trayAvailable) {
        const QString why = QStringLiteral("This desktop has no notification area (system tray): Vistrel "
                                           "minimizes and starts normally instead.");
        for (QCheckBox* box : {CheckBox7, CheckBox8}) {
            box->setEnabled(false);
            box->setToolTip(why);
        }
    }
    // The threshold has no use without snapping, so both controls go together.
    if (!m_options.positionsKnown) {
        const QString why =
            QStringLiteral("Snapping needs the window's position on the screen, which Wayland "
                           "does not give to programs.");
        CheckBox9->setEnabled(false);
        CheckBox9->setToolTip(why);
        RzMultiEdit1->setEnabled(false);
        RzMultiEdit1->setToolTip(why);
    }
}

// Can be called at any moment, even while an edit is empty or holds too small a number. The
// numbers are therefore clamped here too, and the edits themselves are left as they are. Disabled
// boxes are read like the others.
SettingsDialogValues TSettings::values() const {
    SettingsDialogValues v;
    v.showFolders = CheckBox1->isChecked();
    v.showNotes = CheckBox2->isChecked();
    v.showMainToolbar = CheckBox3->isChecked();
    v.showStatusBar = CheckBox4->isChecked();
    v.showHints = CheckBox5->isChecked();
    v.loadLastImage = CheckBox6->isChecked();
    v.startMinimized = CheckBox7->isChecked();
    v.minimizeToTray = CheckBox8->isChecked();
    v.snapToDesk = CheckBox9->isChecked();
    v.snapThreshold = ClampToRange(EditValue(RzMultiEdit1->text()), SnapThresholdRange);
    v.jpegProgressive = CheckBox11->isChecked();
    v.showMoviesAndSounds = CheckBox12->isChecked();
    v.jpegQuality = ClampToRange(EditValue(RzMultiEdit3->text()), JpegQualityRange);
    return v;
}

// Corrects the edits first, since this can run without them having lost the focus, for instance
// when called directly. They then show numbers in range before values() reads them.
void TSettings::Button1Click() {
    for (auto [edit, range] :
         {std::pair{RzMultiEdit1, SnapThresholdRange}, std::pair{RzMultiEdit3, JpegQualityRange}})
        edit->setText(ClampedEditText(edit->text(), range));
    // Applied before accept(), so that whoever waits for the dialog to finish finds the target
    // already changed.
    ApplySettingsDialog(values(), m_target);
    accept();
}

void TSettings::Button2Click() {
    // Leaves m_target untouched; what was entered is simply dropped.
    reject();
}

// No button answers Escape; the close box still closes without applying.
void TSettings::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Escape, so the plain key must not reach it. Other keys go on to the
    // base class, which is what makes Enter press the default button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vistrel
