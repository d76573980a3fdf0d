/*
 * Keeps the registered picture formats and mirrors them in the picture loader. Extensions point to
 * the class entry that owns them, and that entry counts its extensions, so a class disappears with
 * its last one. AddFormat and the removal methods keep pointers, counts and loader in step.
 * ProbeContent walks the classes in list order to find one that accepts a file's content.
 */
#include "formats/registry/format_list.h"

#include "formats/common/decode_error.h"
#include "formats/common/picture_file.h"
#include "formats/registry/picture_loader.h"

#include <QFile>

#include <algorithm>

namespace vistrel::formats {

QString RegisterTwiceMessage(const QString& extension) {
    return QStringLiteral("Attempt to register %1 twice.").arg(extension);
}

// Only a reference is kept, and the destructor still uses it, so the loader must outlive the list.
TFormatList::TFormatList(PictureLoader& loader) : m_loader(loader) {}

TFormatList::~TFormatList() { ClearFormats(); }

void TFormatList::AddFormat(const QString& extension, const QString& commonText, const QString& individualText,
                            FormatKinds kinds, const PictureClass& pictureClass) {
    // An empty extension is never stored, which leaves it free to mean the whole class in
    // RemoveFormat.
    if (extension.isEmpty())
        return;
    if (FindExtensionIndex(extension) >= 0)
        throw DecodeError(DecodeCause::Unsupported, RegisterTwiceMessage(extension));

    auto entry = std::make_unique<TExtensionEntry>();
    entry->ExtensionText = extension;
    entry->IndividualText = individualText;
    entry->FormatKinds = kinds;

    const int classIndex = FindClassIndex(pictureClass);
    TClassEntry* owner = nullptr;
    if (classIndex >= 0) {
        owner = m_classes[size_t(classIndex)].get();
    } else {
        // Entries live on the heap, so the Owner pointers stay valid when the vector grows or
        // closes a gap.
        m_classes.push_back(std::make_unique<TClassEntry>(TClassEntry{&pictureClass, QString(), 0}));
        owner = m_classes.back().get();
    }
    // The latest non-empty text wins. An empty one leaves the class description as it was.
    if (!commonText.isEmpty())
        owner->CommonText = commonText;
    // UseCount must equal the number of extensions whose Owner is this entry, as RemoveFormat
    // relies on it.
    ++owner->UseCount;
    entry->Owner = owner;
    m_extensions.push_back(std::move(entry));

    // This comes after the class text is updated, because that text stands in for a missing
    // individual one.
    m_loader.registerFileFormat(extension, individualText.isEmpty() ? owner->CommonText : individualText,
                                pictureClass);
}

void TFormatList::RemoveClassEntry(TClassEntry* entry) {
    // This destroys the entry, so the caller's pointer must not be used afterwards.
    std::erase_if(m_classes, [&](const std::unique_ptr<TClassEntry>& e) { return e.get() == entry; });
}

void TFormatList::RemoveFormat(const QString& extension, const PictureClass& pictureClass) {
    if (extension.isEmpty()) {
        const int classIndex = FindClassIndex(pictureClass);
        TClassEntry* owner = classIndex >= 0 ? m_classes[size_t(classIndex)].get() : nullptr;
        if (owner) {
            // Going backwards keeps the indices still to be visited valid after an erase. The loop
            // ends early once the count reaches zero.
            for (auto i = qsizetype(m_extensions.size()) - 1; i >= 0 && owner->UseCount > 0; --i) {
                if (m_extensions[size_t(i)]->Owner != owner)
                    continue;
                m_extensions.erase(m_extensions.begin() + i);
                --owner->UseCount;
            }
            RemoveClassEntry(owner);
        }
        m_loader.unregisterClass(pictureClass);
        return;
    }

    const int index = FindExtensionIndex(extension);
    if (index < 0)
        return;
    TClassEntry* owner = m_extensions[size_t(index)]->Owner;
    // While other extensions of the class remain, the loader is not told: it is addressed per
    // class here.
    if (--owner->UseCount == 0) {
        // The loader call reads the entry, so it must come before the entry is destroyed.
        m_loader.unregisterClass(*owner->PictureClass);
        RemoveClassEntry(owner);
    }
    m_extensions.erase(m_extensions.begin() + index);
}

void TFormatList::ClearFormats() {
    // The loader is told while the class entries still exist. A second call finds nothing left to
    // withdraw.
    for (const auto& entry : m_classes)
        m_loader.unregisterClass(*entry->PictureClass);
    m_extensions.clear();
    m_classes.clear();
}

int TFormatList::FindExtensionIndex(const QString& extension) const {
    if (extension.isEmpty())
        return -1;
    for (size_t i = 0; i < m_extensions.size(); ++i) {
        if (m_extensions[i]->ExtensionText.compare(extension, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int TFormatList::FindClassIndex(const PictureClass& pictureClass) const {
    for (size_t i = 0; i < m_classes.size(); ++i) {
        // Classes are compared by address, so a class must be registered through the same object
        // each time.
        if (m_classes[i]->PictureClass == &pictureClass)
            return int(i);
    }
    return -1;
}

const PictureClass* TFormatList::ProbeContent(QIODevice& device) const {
    for (const auto& entry : m_classes) {
        const PictureClass* candidate = entry->PictureClass;
        // acceptsStream is only asked of decoder classes. The first yes ends the search, so
        // earlier classes take precedence.
        if (candidate->isDecoder() && candidate->acceptsStream(device))
            return candidate;
    }
    return nullptr;
}

const PictureClass* TFormatList::ProbeContent(const QString& fileName) const {
    QFile file(fileName);
    // The file closes when this function returns. The result points to a registered class and does
    // not depend on it.
    OpenPictureFile(file);
    return ProbeContent(file);
}

} // namespace vistrel::formats
