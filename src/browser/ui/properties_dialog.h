#pragma once

#include <QDialog>

namespace vistrel {

// A file's or folder's particulars (name, place, type, size, dates,
// permissions, owner), shown beside the window until closed.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const QString& path, QWidget* parent = nullptr);
};

} // namespace vistrel
