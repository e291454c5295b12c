/*
 * Turns the settings file's bytes into calls on a SettingsTarget, and a SettingsSnapshot back into
 * bytes, using the same key tables both ways. LoadSettings decodes and splits the text, and
 * applyLine looks up each key and passes on the values it can convert. SaveSettings takes its
 * colours from the table kept by StoreColors and the rest from the snapshot, so current colours
 * have to be stored before saving. The defaults reach the target through the same setters as
 * loaded values.
 */
#include "modload.h"

#include "document/plaintextcodec.h"
#include "settings/settingsvalue.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace zarn {

namespace {

using namespace settingsvalue;

// Key names by slot, by WindowValue and by Toggle: the reader looks keys up
// here and the writer writes them from here, so the two cannot disagree.
constexpr std::array<const char16_t*, kColorSlotCount> kColorKeys = {
    u"RegularTextColor",
    u"CommandColor",
    u"ProcColor",
    u"VarColor",
    u"BracerColor",
    u"BackgroundColor",
    u"ZarnSCColor",
    u"OperatorColor",
};
// A key's index is cast straight to WindowValue and also picks the entry in kDefaultWindow, so
// 9000 belongs to MainHeight. Reordering one means reordering all of them.
constexpr std::array<const char16_t*, kWindowValueCount> kWindowKeys = {
    u"MainTop",
    u"MainLeft",
    u"MainHeight",
    u"MainWidth",
};
// The index is cast to Toggle and also selects the snapshot's entry on saving, so the order must
// follow that enum.
constexpr std::array<const char16_t*, kToggleCount> kToggleKeys = {
    u"BracerMatcherShowActiveProgress",
    u"CompilerAddNotes",
    u"CompilerAddCrLf",
    u"AutoCompleteBracers",
};
constexpr char16_t kFontFaceKey[] = u"FontFace";
constexpr char16_t kFontSizeKey[] = u"FontSize";
constexpr char16_t kCommandCharacterKey[] = u"CommandCharacter";
constexpr char16_t kRecentFileKey[] = u"RecentFileName";
// No file name reaches the file system past PATH_MAX; a longer entry would
// only make the File menu slow to lay out its caption.
constexpr qsizetype kLongestPath = 4096;

// The shipped resources/Zarn_Edit.ini holds exactly these values; a test
// keeps the two equal. A light scheme: dark text on white.
constexpr ColorTable kDefaultColors = {
    colorValue(32, 32, 32), // regular text
    colorValue(0, 0, 192), // commands
    colorValue(128, 0, 128), // procedures
    colorValue(0, 128, 0), // variables
    colorValue(160, 64, 0), // bracers and separators
    colorValue(255, 255, 255), // background
    colorValue(112, 112, 112), // notation
    colorValue(192, 0, 0), // operators
};
constexpr char16_t kDefaultFontFace[] = u"DejaVu Sans Mono";
constexpr double kDefaultFontSize = 10;
constexpr std::array<double, kWindowValueCount> kDefaultWindow = { 1200, 1200, 9000, 12000 };
constexpr char16_t kDefaultCommandCharacter[] = u"/";

// Compares whole keys, case included. The -1 for an unknown key lets applyLine go on to the next
// table.
template <std::size_t N> int indexOf(const std::array<const char16_t*, N>& keys, QStringView key)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (key == QStringView(keys[i]))
            return int(i);
    }
    return -1;
}

// One "key=value" line; returns without a call when the key is unknown or
// the value unusable.
void applyLine(QStringView line, SettingsTarget& target)
{
    // Section headings and blank lines hold no "=" and drop out here, so a key works under
    // whatever heading it stands. Only the first "=" splits: "RecentFileName=/a=b" gives the value
    // "/a=b".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return;
    const QStringView key = line.first(eq);
    const QStringView value = line.sliced(eq + 1);
    if (const int slot = indexOf(kColorKeys, key); slot >= 0) {
        if (const auto c = readColor(value))
            target.SetColorArray(slot, *c);
    } else if (const int w = indexOf(kWindowKeys, key); w >= 0) {
        if (const auto twips = readTwips(value))
            target.setWindowGeometry(WindowValue(w), *twips);
    } else if (const int t = indexOf(kToggleKeys, key); t >= 0) {
        if (const auto on = readToggle(value))
            target.setToggle(Toggle(t), *on);
    } else if (key == QStringView(kFontFaceKey)) {
        if (!value.isEmpty())
            target.setFontFace(value.toString());
    } else if (key == QStringView(kFontSizeKey)) {
        if (const auto points = readFontSize(value))
            target.setFontSize(*points);
    } else if (key == QStringView(kCommandCharacterKey)) {
        // Passed on even when empty, unlike the font name and the recent files.
        target.setCommandCharacter(value.toString());
    } else if (key == QStringView(kRecentFileKey)) {
        // A character is at least one byte in UTF-8: the short test first.
        if (!value.isEmpty() && value.size() <= kLongestPath && value.toUtf8().size() <= kLongestPath)
            target.fncRecentFiles(value.toString());
    }
}

// Collects the file as one QString and converts it to UTF-8 once, in bytes(). Both kinds of line
// end through line(), which adds the CR LF.
class FileWriter {
public:
    void line(QStringView text)
    {
        m_text += text;
        m_text += u"\r\n";
    }
    void pair(QStringView key, const QString& value)
    {
        m_text += key;
        m_text += u'=';
        line(value);
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

} // namespace

void modLoad::LoadSettings(const QByteArray& fileBytes, SettingsTarget& target)
{
    const QString text = decodeTextFile(fileBytes);
    // The lines are views into `text`, which therefore has to live until the loop is done; strings
    // are handed to the target as copies made with toString().
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        // The search is for CR alone. Without one, the rest of the text is the last line, and
        // `start` then passes the end and stops the loop.
        qsizetype end = all.indexOf(u'\r', start);
        if (end < 0)
            end = all.size();
        applyLine(all.sliced(start, end - start), target);
        // Steps over the CR and then over an LF directly behind it: in "a=1\r\nb=2" the CR is at
        // 3, so the next line starts at 5.
        start = end + 1;
        if (start < all.size() && all[start] == u'\n')
            ++start;
    }
}

// Writes each key even when it has no value, so the number of lines does not depend on the
// settings. A missing font name becomes "FontFace=", which loading skips.
QByteArray modLoad::SaveSettings(const SettingsSnapshot& s) const
{
    FileWriter w;
    w.line(u"[Colors]");
    for (std::size_t i = 0; i < kColorKeys.size(); ++i)
        w.pair(kColorKeys[i], QString::number(vColorTable[i]));
    w.line(u"");
    w.line(u"[Font]");
    w.pair(kFontFaceKey, s.fontFace.value_or(QString()));
    w.pair(kFontSizeKey, s.fontSize ? writeNumber(*s.fontSize) : QString());
    w.line(u"");
    w.line(u"[Window Positions]");
    for (std::size_t i = 0; i < kWindowKeys.size(); ++i)
        w.pair(kWindowKeys[i], writeNumber(s.window[i]));
    w.line(u"");
    w.line(u"[Misc]");
    w.pair(kCommandCharacterKey, s.commandCharacter);
    for (std::size_t i = 0; i < kToggleKeys.size(); ++i)
        w.pair(kToggleKeys[i], writeToggle(s.toggles[i]));
    w.line(u"");
    w.line(u"[Recent Files]");
    // Oldest first, so reading pushes them back into the same order.
    for (int i = kRecentFileCount - 1; i >= 0; --i)
        w.pair(kRecentFileKey, s.recentFiles[std::size_t(i)]);
    w.line(u"");
    return w.bytes();
}

// Sets colours, font, window, command character and toggles, but adds no recent files.
void modLoad::applyDefaults(SettingsTarget& target)
{
    const SettingsSnapshot d = defaultSnapshot();
    for (int slot = 0; slot < kColorSlotCount; ++slot)
        target.SetColorArray(slot, kDefaultColors[std::size_t(slot)]);
    // Both optionals can be dereferenced without a test because defaultSnapshot always fills them.
    target.setFontFace(*d.fontFace);
    target.setFontSize(*d.fontSize);
    for (int w = 0; w < kWindowValueCount; ++w)
        target.setWindowGeometry(WindowValue(w), d[WindowValue(w)]);
    target.setCommandCharacter(d.commandCharacter);
    for (int t = 0; t < kToggleCount; ++t)
        target.setToggle(Toggle(t), d[Toggle(t)]);
}

const ColorTable& modLoad::defaultColors()
{
    return kDefaultColors;
}

SettingsSnapshot modLoad::defaultSnapshot()
{
    SettingsSnapshot s;
    s.fontFace = QString::fromUtf16(kDefaultFontFace);
    s.fontSize = kDefaultFontSize;
    s.window = kDefaultWindow;
    s.commandCharacter = QString::fromUtf16(kDefaultCommandCharacter);
    s.toggles.fill(true);
    return s;
}

// 10.5 has the even number 10 below it and gives 10; 11.5 has the odd 11 below it and gives 12.
// Since floor is used, negative values work the same way: -2.5 gives -2. Infinities and NaN give
// 0.
int modLoad::roundHalfToEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double below = std::floor(value);
    const double fraction = value - below;
    double r = below + 1;
    if (fraction < 0.5 || (fraction == 0.5 && std::fmod(below, 2) == 0))
        r = below;
    // Clamped while still a double, as converting an out-of-range double to int is undefined: 3e9
    // gives 2147483647.
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    return int(std::clamp(r, kMin, kMax));
}

} // namespace zarn
