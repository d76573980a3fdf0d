#pragma once

#include "settings/core/settings_dialog_rules.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vistrel {

// What the desktop allows the dialog to offer.
struct SettingsFormOptions {
    bool trayAvailable = true;  // a notification area exists now
    bool positionsKnown = true; // false on Wayland: no snapping possible
    std::function<void()> help; // the Help button
};

// The settings dialog "Torvenna Vistrel Settings": filled from the window's
// present state, and only Save changes the window.
class TSettings : public QDialog {
    Q_OBJECT
public:
    TSettings(const SettingsDialogValues& present, SettingsDialogTarget& target, SettingsFormOptions options,
              QWidget* parent = nullptr);

    // What the controls hold now, the edits read as Save reads them.
    SettingsDialogValues values() const;

    void Button1Click(); // Save
    void Button2Click(); // Cancel

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const SettingsDialogValues& present);
    void disableWhatTheDesktopCannotDo();
    QLineEdit* newNumberEdit(const QString& name, const QString& caption, EditRange range);

    SettingsDialogTarget& m_target;
    SettingsFormOptions m_options;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox12 = nullptr; // movies and sounds
    QLineEdit* RzMultiEdit1 = nullptr;
    QLineEdit* RzMultiEdit3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};

} // namespace vistrel
