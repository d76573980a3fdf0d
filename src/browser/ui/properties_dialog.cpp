/*
 * Fills a form once, in the constructor, with the label and value pairs that ItemProperties gives
 * for a path. Nothing is refreshed later, so the dialog shows the state at the time it was opened.
 */
#include "browser/ui/properties_dialog.h"

#include "browser/core/item_properties.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vistrel {

PropertiesDialog::PropertiesDialog(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PropertiesDialog"));
    // The dialog deletes itself when closed, so it must be created with new and not kept by a
    // plain pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Properties of %1").arg(QFileInfo(path).fileName()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const PropertyLines lines = ItemProperties(path);
    // An empty list is taken to mean the item is gone; the loop below then adds nothing.
    if (lines.isEmpty())
        form->addRow(new QLabel(QStringLiteral("%1 no longer exists.").arg(path), this));
    for (const auto& [label, value] : lines) {
        auto* text = new QLabel(value, this);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setAccessibleName(label);
        text->setObjectName(QStringLiteral("property") + label);
        form->addRow(label + QLatin1Char(':'), text);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box emits rejected for it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace vistrel
