#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace zarn {

// Options the settings file has no line for, kept in a file of their own
// beside it so that file keeps exactly its lines: "key=value" lines in UTF-8
// with CR LF. Every line read is written back in its place, keys this
// version does not know and lines without "=" included.
class ExtraSettings {
public:
    // "Zarn_Edit.extra.ini" in the folder of `settingsFile`.
    static QString pathBeside(const QString& settingsFile);

    // Lines end at CR LF, a lone CR or a lone LF; a leading byte-order mark
    // is dropped. The key is everything before the first "=", the value the
    // rest; nothing is trimmed.
    static ExtraSettings parse(const QByteArray& bytes);
    QByteArray serialize() const;

    // A missing file reads as empty and succeeds; any other failure returns
    // false with the reason and leaves the settings as they were.
    bool read(const QString& path, QString* error = nullptr);
    bool write(const QString& path, QString* error = nullptr) const;

    // Of the last line with that key (whole, case-sensitive), as a later line
    // wins when the file is read in order.
    std::optional<QString> value(QStringView key) const;
    // Replaces the value of the last line with that key, else adds a line.
    // A key holds no "=", and neither a key nor a value a line break.
    void setValue(const QString& key, const QString& value);

    // "True"/"False" as the settings file writes them; read in any letter
    // case, or as a number (0 false); nullopt when absent or neither.
    std::optional<bool> toggle(QStringView key) const;
    bool toggle(QStringView key, bool fallback) const { return toggle(key).value_or(fallback); }
    void setToggle(const QString& key, bool on);

    bool isEmpty() const { return m_lines.empty(); }

private:
    struct Line {
        QString key;
        QString value;
        bool pair = false; // false: `key` holds the whole line, written as it stands
    };
    static constexpr size_t kNone = size_t(-1);
    size_t indexOf(QStringView key) const; // of the last line with that key

    std::vector<Line> m_lines;
};

} // namespace zarn
