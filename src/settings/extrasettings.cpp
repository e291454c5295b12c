/*
 * Holds an ini-like file as an ordered list of lines, so that changing one option leaves the
 * others in place. read replaces the list through parse, the value and toggle methods look up and
 * change entries through indexOf, and write hands the serialized list to filestore. A changed
 * value reaches the disk only when write is called.
 */
#include "extrasettings.h"

#include "document/filestore.h"
#include "settings/settingsvalue.h"

#include <QFileInfo>

namespace zarn {

namespace {

constexpr QLatin1StringView kFileName("Zarn_Edit.extra.ini");
constexpr QLatin1StringView kCrLf("\r\n");

} // namespace

QString ExtraSettings::pathBeside(const QString& settingsFile)
{
    // Without a slash lastIndexOf gives -1, so left(0) is empty and the result is the bare file
    // name.
    const qsizetype slash = settingsFile.lastIndexOf(QLatin1Char('/'));
    return settingsFile.left(slash + 1) + kFileName;
}

ExtraSettings ExtraSettings::parse(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    ExtraSettings s;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            s.m_lines.push_back({ line.toString(), {}, false });
        else
            s.m_lines.push_back({ line.first(eq).toString(), line.sliced(eq + 1).toString(), true });
        // Steps over the LF of a CR LF pair, which would otherwise be read as an extra empty line.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return s;
}

QByteArray ExtraSettings::serialize() const
{
    QString text;
    for (const Line& l : m_lines) {
        text += l.key;
        if (l.pair)
            text += QLatin1Char('=') + l.value;
        // Each line gets this ending, so a file read with lone LF ends, or with none after its
        // last line, is written back with CR LF throughout.
        text += kCrLf;
    }
    return text.toUtf8();
}

bool ExtraSettings::read(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        m_lines.clear();
        return true;
    }
    QByteArray bytes;
    QString reason;
    if (!filestore::readFile(path, &bytes, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    *this = parse(bytes);
    return true;
}

bool ExtraSettings::write(const QString& path, QString* error) const
{
    QString reason;
    const bool ok = filestore::writeFileAtomically(path, serialize(), &reason);
    if (!ok && error)
        *error = reason;
    return ok;
}

size_t ExtraSettings::indexOf(QStringView key) const
{
    // The index is tested before it is decremented, so the unsigned counter stops at 0 and the
    // search still covers entry 0.
    for (size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].pair && m_lines[i].key == key)
            return i;
    }
    return kNone;
}

std::optional<QString> ExtraSettings::value(QStringView key) const
{
    const size_t i = indexOf(key);
    if (i == kNone)
        return std::nullopt;
    return m_lines[i].value;
}

void ExtraSettings::setValue(const QString& key, const QString& value)
{
    const size_t i = indexOf(key);
    if (i == kNone)
        m_lines.push_back({ key, value, true });
    else
        m_lines[i].value = value;
}

std::optional<bool> ExtraSettings::toggle(QStringView key) const
{
    const std::optional<QString> v = value(key);
    return v ? settingsvalue::readToggle(*v) : std::nullopt;
}

void ExtraSettings::setToggle(const QString& key, bool on)
{
    setValue(key, settingsvalue::writeToggle(on));
}

} // namespace zarn
