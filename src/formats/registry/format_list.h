#pragma once

#include "formats/registry/picture_class.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QIODevice;

namespace vistrel::formats {

class PictureLoader;

// An 8-bit set of what a format can hold.
using FormatKinds = quint8;
struct FormatKind {
    static constexpr FormatKinds Animation = 1;
    static constexpr FormatKinds Layered = 2;
    static constexpr FormatKinds MultiImage = 4;
    static constexpr FormatKinds Raster = 8;
    static constexpr FormatKinds Vector = 16;
    static constexpr FormatKinds All = 31;
};

// BuildDialogFilter's sort modes and option bits.
enum class FilterSort { None = 0, DescriptionsAndExtensions = 1, Descriptions = 2, Extensions = 3 };
struct FilterOption {
    static constexpr unsigned OnePerClass = 1;    // one entry per picture class
    static constexpr unsigned AllImages = 2;      // a leading "All images" entry
    static constexpr unsigned PatternsInText = 4; // " (*.a; *.b)" after each description
};

struct TClassEntry {
    const formats::PictureClass* PictureClass;
    QString CommonText;
    quint32 UseCount = 0;
};

struct TExtensionEntry {
    QString ExtensionText; // without the dot
    QString IndividualText;
    formats::FormatKinds FormatKinds = 0;
    TClassEntry* Owner = nullptr;
};

// Every picture format the program reads: extension to class, descriptions
// and kinds, in registration order; the content probe; file-dialog filters.
// Each extension learnt is also entered in the picture loader given at
// construction, and withdrawn from it with its class.
class TFormatList {
public:
    explicit TFormatList(PictureLoader& loader);
    ~TFormatList(); // withdraws every class from the loader
    TFormatList(const TFormatList&) = delete;
    TFormatList& operator=(const TFormatList&) = delete;

    // Throws DecodeError "Attempt to register %s twice." for an extension
    // already present (any case); the list is then unchanged.
    void AddFormat(const QString& extension, const QString& commonText, const QString& individualText,
                   FormatKinds kinds, const PictureClass& pictureClass);
    // A registered extension: removes it. An empty extension: removes every
    // extension of the class. An unknown extension: nothing.
    void RemoveFormat(const QString& extension, const PictureClass& pictureClass);
    void ClearFormats();

    int FindExtensionIndex(const QString& extension) const; // case-insensitive; -1 when absent or empty
    int FindClassIndex(const PictureClass& pictureClass) const;

    // The first decoder class whose content test accepts the device, trying
    // classes in list order; nullptr when none does. The device's position is
    // unchanged afterwards.
    const PictureClass* ProbeContent(QIODevice& device) const;
    // Opens the file read-only for the probe, as OpenPictureFile does: throws
    // DecodeError(Io) when it cannot be opened or is not a regular file.
    const PictureClass* ProbeContent(const QString& fileName) const;

    // kinds 0 means all; sortMode 0..3 (FilterSort); options FilterOption
    // bits; a class restricts the text to that class.
    QString BuildDialogFilter(FormatKinds kinds, int sortMode, unsigned options,
                              const PictureClass* pictureClass = nullptr) const;

    int ClassCount() const { return int(m_classes.size()); }
    const TClassEntry& ClassEntry(int index) const { return *m_classes.at(size_t(index)); }
    int ExtensionCount() const { return int(m_extensions.size()); }
    const TExtensionEntry& ExtensionEntry(int index) const { return *m_extensions.at(size_t(index)); }

private:
    void RemoveClassEntry(TClassEntry* entry);

    PictureLoader& m_loader;
    std::vector<std::unique_ptr<TClassEntry>> m_classes;
    std::vector<std::unique_ptr<TExtensionEntry>> m_extensions;
};

// "Attempt to register %s twice."
QString RegisterTwiceMessage(const QString& extension);

} // namespace vistrel::formats
