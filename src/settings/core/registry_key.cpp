/*
 * Loads a whole REGEDIT4 file as an ordered list of items, lets the values of one key be read and
 * changed in memory, and writes the list back. Opening runs readFile and parse to fill items_,
 * lookups and writes work on that list, and close serializes it when dirty_ is set. Items that
 * carry raw lines go out as those lines, while a written value has none and is rebuilt from its
 * fields. A successful open must come first: without it lookups find nothing and writes are
 * dropped.
 */
#include "settings/core/registry_key.h"

#include "settings/core/registry_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace vistrel {

using namespace registry_format;

namespace {

const QString HeaderLine = QStringLiteral("REGEDIT4");

} // namespace

QString SetAsideDamagedFile(const QString& filePath, const QDateTime& when) {
    const QString base =
        filePath + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? base : base + u'-' + QString::number(n);
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // see that the name is taken.
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            continue;
        // QFile::rename refuses to replace an existing file.
        if (QFile::rename(filePath, candidate))
            return candidate;
        // If the candidate exists by now, the name was taken after the check above, and the next
        // number is tried.
        if (!QFileInfo(candidate).exists())
            return QString(); // failed for another reason than the name
    }
    return QString();
}

RegistryKey::RegistryKey(QString filePath, QString keyName)
    : path_(std::move(filePath)), keyName_(std::move(keyName)) {}

// Checks the lines of every section, but only values under keyName become typed items. On failure
// items may be left half filled, which is why readFile clears the list afterwards.
bool RegistryKey::parse(const QByteArray& input, const QString& keyName, std::vector<Item>& items) {
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    QStringList lines = text.split(u'\n');
    // The final newline leaves an empty last entry. Dropping it keeps the file from growing by one
    // line with each save, as serialize adds that newline again.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // An empty file still splits into one empty line, so first() is valid and the file is refused
    // here.
    if (lines.first().trimmed() != HeaderLine)
        return false;

    items.clear();
    items.push_back(Item{{lines.first()}});
    bool inSection = false;
    bool inKey = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) {
            items.push_back(Item{{lines[i]}});
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return false;
            inSection = true;
            // A section that appears twice matches both times, so the values of both belong to the
            // key.
            inKey = trimmed.mid(1, trimmed.size() - 2).compare(keyName, Qt::CaseInsensitive) == 0;
            Item header{{lines[i]}};
            header.isKeyHeader = inKey;
            items.push_back(header);
            continue;
        }
        if (!inSection)
            return false;

        Item item{{lines[i]}};
        qsizetype pos = 0;
        if (trimmed.startsWith(u'@'))
            pos = 1; // the key's default value, whose name is empty
        else if (!ParseQuoted(trimmed, pos, item.name))
            return false;
        SkipBlanks(trimmed, pos);
        if (pos >= trimmed.size() || trimmed[pos] != u'=')
            return false;
        ++pos;
        SkipBlanks(trimmed, pos);
        QString value = trimmed.mid(pos);
        if (value.startsWith(u"hex", Qt::CaseInsensitive)) {
            // Joins "hex:01,\" and "  02" into "hex:01,02". Advancing i here also keeps the outer
            // loop from parsing a continuation as a line of its own; a file that ends after a
            // backslash is malformed.
            while (value.endsWith(u'\\')) {
                if (++i >= lines.size())
                    return false;
                item.raw << lines[i];
                value.chop(1);
                value += lines[i].trimmed();
            }
        }
        // Values of other keys are checked too, so one malformed line in any section fails the
        // whole file.
        const std::optional<ParsedValue> parsed = ParseValue(value);
        if (!parsed)
            return false;
        if (!inKey) {
            // Only the raw lines are kept for another key, so a value of the same name there can't
            // be found by mistake.
            items.push_back(Item{item.raw});
            continue;
        }
        item.isValue = true;
        item.type = parsed->type;
        item.dword = parsed->dword;
        item.text = parsed->text;
        items.push_back(item);
    }
    // As on import, a later line of the same name replaces an earlier one.
    QSet<QString> seen;
    std::vector<Item> kept;
    // Walking backwards meets the last line of each name first: "A", "B", "a" leaves "B" and "a".
    // The kept items are then in reverse, and the assign below turns them round again.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->isValue) {
            const QString folded = it->name.toCaseFolded();
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
        }
        kept.push_back(std::move(*it));
    }
    items.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
    return true;
}

RegistryKey::ReadResult RegistryKey::readFile() {
    const QFileInfo info(path_);
    // A dangling link is not Missing; it goes on to the isFile test and becomes Unusable, so no
    // new file is written over it.
    if (!info.exists() && !info.isSymLink())
        return ReadResult::Missing;
    if (!info.isFile())
        return ReadResult::Unusable;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unusable;
    // One byte more than the limit is enough to tell that a file is too large, without loading all
    // of it.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadResult::Unusable;
    file.close();
    if (bytes.size() <= MaxFileSize && parse(bytes, keyName_, items_))
        return ReadResult::Parsed;
    items_.clear();
    setAside_ = SetAsideDamagedFile(path_, QDateTime::currentDateTime());
    // Missing lets openOrCreate start afresh, as the path is free after the move. If the move
    // failed, Unusable keeps the damaged file from being overwritten.
    return setAside_.isEmpty() ? ReadResult::Unusable : ReadResult::Missing;
}

RegistryKey::OpenStatus RegistryKey::open(bool create) {
    // Opening again discards changes that were not closed before.
    items_.clear();
    setAside_.clear();
    open_ = dirty_ = false;
    const ReadResult result = readFile();
    if (result == ReadResult::Unusable)
        return OpenStatus::CannotOpen;
    hasKey_ = false;
    for (const Item& item : items_)
        hasKey_ = hasKey_ || item.isKeyHeader;
    if (hasKey_) {
        open_ = true;
        return OpenStatus::Opened;
    }
    if (!create)
        return OpenStatus::CannotOpen;
    if (items_.empty())
        items_.push_back(Item{{HeaderLine}});
    // A blank line sets the new section apart; a new file becomes the header line, a blank, the
    // key and a blank.
    if (!items_.back().raw.constFirst().trimmed().isEmpty())
        items_.push_back(Item{{QString()}});
    Item header{{QString(u'[' + keyName_ + u']')}};
    header.isKeyHeader = true;
    items_.push_back(header);
    items_.push_back(Item{{QString()}});
    // Marked dirty so that close writes the new section even if no value is added.
    hasKey_ = open_ = dirty_ = true;
    return OpenStatus::Created;
}

RegistryKey::OpenStatus RegistryKey::openExisting() {
    return open(false);
}

RegistryKey::OpenStatus RegistryKey::openOrCreate() {
    return open(true);
}

// The pointer leads into items_, so it must not be kept across a write or another open.
const RegistryKey::Item* RegistryKey::find(const QString& name) const {
    if (!open_)
        return nullptr;
    for (const Item& item : items_) {
        if (item.isValue && item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

const RegistryKey::Item& RegistryKey::require(const QString& name) const {
    const Item* item = find(name);
    if (!item)
        throw ValueNotFound("registry value not found: " + name.toStdString());
    return *item;
}

bool RegistryKey::valueExists(const QString& name) const {
    return find(name) != nullptr;
}

std::optional<RegistryValueType> RegistryKey::valueType(const QString& name) const {
    const Item* item = find(name);
    return item ? std::optional(item->type) : std::nullopt;
}

QStringList RegistryKey::valueNames() const {
    QStringList names;
    for (const Item& item : items_) {
        if (item.isValue)
            names << item.name;
    }
    return names;
}

qint32 RegistryKey::readInteger(const QString& name) const {
    const Item& item = require(name);
    if (item.type != RegistryValueType::DWord)
        throw WrongValueType("registry value is not a DWORD: " + name.toStdString());
    // The bits are taken as signed: dword:ffffffff reads as -1, and writeInteger stores -1 in the
    // same form.
    return qint32(item.dword);
}

bool RegistryKey::readBool(const QString& name) const {
    return readInteger(name) != 0;
}

QString RegistryKey::readText(const QString& name) const {
    const Item& item = require(name);
    if (item.type != RegistryValueType::String && item.type != RegistryValueType::ExpandString)
        throw WrongValueType("registry value is not a string: " + name.toStdString());
    return item.text;
}

void RegistryKey::write(const QString& name, RegistryValueType type, quint32 dword, const QString& text) {
    // Tested before open_, so a bad name throws even while the key is closed.
    if (HasControlCharacter(name))
        throw std::invalid_argument("registry value name with a control character");
    if (!open_)
        return;
    // raw stays empty, which makes serialize build the line from the fields.
    Item value;
    value.isValue = true;
    value.name = name;
    value.type = type;
    value.dword = dword;
    value.text = text;
    dirty_ = true;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
        return item.isValue && item.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it != items_.end()) {
        value.name = it->name; // the stored spelling stays
        *it = value;
        return;
    }
    // After the key's last value, or right after its header.
    auto last = std::find_if(items_.rbegin(), items_.rend(),
                             [](const Item& item) { return item.isValue || item.isKeyHeader; });
    // base() points just past the item found, so the value lands right behind it. The search can't
    // come up empty, since open_ is set only when a key header is in the list.
    items_.insert(last.base(), value);
}

void RegistryKey::writeInteger(const QString& name, qint32 value) {
    write(name, RegistryValueType::DWord, quint32(value), QString());
}

void RegistryKey::writeBool(const QString& name, bool value) {
    writeInteger(name, value ? 1 : 0);
}

void RegistryKey::writeText(const QString& name, const QString& value) {
    write(name, RegistryValueType::String, 0, value);
}

QByteArray RegistryKey::serialize() const {
    QStringList lines;
    for (const Item& item : items_) {
        if (!item.raw.isEmpty()) {
            lines << item.raw;
            continue;
        }
        const QString start = (item.name.isEmpty() ? QStringLiteral("@") : Quoted(item.name)) + u'=';
        if (item.type == RegistryValueType::DWord)
            lines << start + QStringLiteral("dword:") +
                         QString::number(item.dword, 16).rightJustified(8, u'0');
        else if (!HasControlCharacter(item.text))
            lines << start + Quoted(item.text);
        else // keeps the file at one value per line
            lines << HexLines(start + QStringLiteral("hex(1):"), item.text.toUtf8() + '\0');
    }
    return QString(lines.join(u'\n') + u'\n').toUtf8();
}

bool RegistryKey::close() {
    if (!open_)
        return false;
    // Cleared before saving, so the key is closed even when the save fails, and a second close
    // returns false without trying again.
    open_ = false;
    if (!dirty_)
        return true;
    dirty_ = false;
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = serialize();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The old file is replaced only here; a failure before this point leaves it as it was.
    return file.commit();
}

} // namespace vistrel
