/*
 * Checks how the settings file is read, written and filled with defaults. LoadSettings turns each
 * usable line into one call on a target, here a fake window that logs the calls and keeps their
 * values. SaveSettings goes the other way and builds the whole file from a snapshot plus the
 * colours handed over before with StoreColors. Because the fake keeps a snapshot too, a load can
 * be saved again and compared byte for byte. The last tests hold the shipped file against the
 * built-in defaults and check the rounding of font sizes.
 */
#include "app/recentfiles.h"
#include "settings/modload.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Indexed by the value of WindowValue, so the order here must follow that enumeration.
constexpr const char* kWindowNames[] = { "Top", "Left", "Height", "Width" };

// Uses the fewest digits that still give back the same number, so 9.75 is logged as "9.75" and 10
// as "10".
QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Logs every call as "what=value" and keeps what a real window would hold,
// so a load can be saved again.
class FakeWindow : public SettingsTarget {
public:
    QStringList calls;
    ColorTable colors {};
    SettingsSnapshot state;
    RecentFiles recent;

    void SetColorArray(int n, ColorValue value) override
    {
        calls << QStringLiteral("color%1=%2").arg(n).arg(value);
        // The slot is not checked here; n must lie within the colour table.
        colors[std::size_t(n)] = value;
    }
    void setFontFace(const QString& face) override
    {
        calls << QStringLiteral("face=") + face;
        state.fontFace = face;
    }
    void setFontSize(double points) override
    {
        calls << QStringLiteral("size=") + number(points);
        state.fontSize = points;
    }
    void setWindowGeometry(WindowValue which, double twips) override
    {
        calls << QString::fromLatin1(kWindowNames[int(which)]) + u'=' + number(twips);
        state[which] = twips;
    }
    void setCommandCharacter(const QString& character) override
    {
        calls << QStringLiteral("char=") + character;
        state.commandCharacter = character;
    }
    void setToggle(Toggle which, bool on) override
    {
        calls << QStringLiteral("toggle%1=%2").arg(int(which)).arg(on ? "on" : "off");
        state[which] = on;
    }
    void fncRecentFiles(const QString& path) override
    {
        calls << QStringLiteral("recent=") + path;
        // The list puts the newest path first and drops what no longer fits. The snapshot copies
        // it after each push, so it is up to date whenever a test saves it.
        recent.push(path);
        state.recentFiles = recent.entries();
    }
};

QStringList load(const QByteArray& bytes)
{
    FakeWindow w;
    modLoad::LoadSettings(bytes, w);
    return w.calls;
}

// The calls are listed in the order of the file's lines; an empty list means that the line was
// passed over.
struct ReadCase {
    const char* name;
    QByteArray file;
    QStringList calls;
};

TEST(LoadSettings, LineRules)
{
    // A CR ends a line, with or without an LF after it, but a lone LF is part of the value. Keys
    // must match exactly, and the value is everything after the first "=". Bytes that aren't valid
    // UTF-8 are read as Windows-1252, where E9 is é and 80 is the euro sign. Some literals are
    // split because a hex escape would otherwise swallow letters such as the "be" of "ber" as
    // further digits.
    const ReadCase cases[] = {
        { "only the command character", "CommandCharacter=#", { "char=#" } },
        { "spaces beside =", "FontFace = Arial\r\n", {} },
        { "key in the wrong case", "fontface=Arial\r\n", {} },
        { "value holds =", "FontFace=A=B\r\n", { "face=A=B" } },
        { "nothing trimmed", "FontFace= Arial \r\n", { "face= Arial " } },
        { "later line wins", "CommandColor=1\r\nCommandColor=2\r\n", { "color1=1", "color1=2" } },
        { "lone CR ends a line", "CommandCharacter=#\rFontFace=Arial", { "char=#", "face=Arial" } },
        { "lone LF ends none", "CommandCharacter=#\nFontFace=Arial\r\n", { "char=#\nFontFace=Arial" } },
        { "CR CR LF is an empty line between", "FontFace=X\r\r\nFontSize=9", { "face=X", "size=9" } },
        { "sections, blanks and text skipped", "[Font]\r\nno pair\r\n\r\n=\r\nFontSize=9.75\r\n",
            { "size=9.75" } },
        { "unknown key", "Colour=5\r\nRecentFiles=x\r\n", {} },
        { "empty face and size keep defaults", "FontFace=\r\nFontSize=\r\n", {} },
        { "empty recent entry skipped", "RecentFileName=\r\nRecentFileName=C:\\a.txt\r\n",
            { "recent=C:\\a.txt" } },
        { "command character of any length", "CommandCharacter=\r\nCommandCharacter=ab\r\n",
            { "char=", "char=ab" } },
        { "colour slots by key",
            "ZarnSCColor=5\r\nOperatorColor=6\r\nRegularTextColor=7\r\nBackgroundColor=8",
            { "color6=5", "color7=6", "color0=7", "color5=8" } },
        { "window values", "MainTop=-15\r\nMainLeft=7.5\r\nMainHeight=9000\r\nMainWidth=12000",
            { "Top=-15", "Left=7.5", "Height=9000", "Width=12000" } },
        { "toggles each to its own",
            "CompilerAddCrLf=false\r\nCompilerAddNotes=TRUE\r\nAutoCompleteBracers=0\r\n"
            "BracerMatcherShowActiveProgress=-1\r\n",
            { "toggle2=off", "toggle1=on", "toggle3=off", "toggle0=on" } },
        { "UTF-8 when valid",
            "FontFace=\xC3\x9C"
            "ber\r\n",
            { QStringLiteral("face=\u00DCber") } },
        { "Windows-1252 otherwise", "FontFace=Caf\xE9 \x80\r\n",
            { QStringLiteral("face=Caf\u00E9 \u20AC") } },
        { "byte order mark dropped",
            "\xEF\xBB\xBF"
            "CommandCharacter=#\r\n",
            { "char=#" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.file), c.calls) << c.name;
}

// Values that cannot be converted give no call, so the key keeps its default.
TEST(LoadSettings, ValueForms)
{
    // Colours run from 0 to 16777215, which is three full bytes; one more would need a fourth.
    // Font sizes must be plain, positive and not too large. Window values must also fit an int, so
    // 1e12 is refused although it is a number. For a toggle any number other than zero means on,
    // hence 2.5, but nan does not count.
    const ReadCase cases[] = {
        { "colour in range", "CommandColor=16777215", { "color1=16777215" } },
        { "colour with blanks", "CommandColor= 255 ", { "color1=255" } },
        { "colour word", "CommandColor=blue", {} },
        { "colour negative", "CommandColor=-1", {} },
        { "colour top byte set", "CommandColor=16777216", {} },
        { "colour fraction", "CommandColor=1.5", {} },
        { "colour hex", "CommandColor=&HFF", {} },
        { "size whole", "FontSize=10", { "size=10" } },
        { "size word", "FontSize=abc", {} },
        { "size zero", "FontSize=0", {} },
        { "size negative", "FontSize=-3", {} },
        { "size comma", "FontSize=9,75", {} },
        { "size exponent", "FontSize=1e1", {} },
        { "size infinite", "FontSize=inf", {} },
        { "size too large", "FontSize=5000", {} },
        { "twips empty", "MainTop=", {} },
        { "twips word", "MainTop=x", {} },
        { "twips beyond int", "MainTop=1e12", {} },
        { "twips huge", "MainWidth=99999999999", {} },
        { "toggle mixed case", "CompilerAddNotes=fAlSe", { "toggle1=off" } },
        { "toggle number", "CompilerAddNotes=2.5", { "toggle1=on" } },
        { "toggle word", "CompilerAddNotes=yes", {} },
        { "toggle empty", "CompilerAddNotes=", {} },
        { "toggle nan", "CompilerAddNotes=nan", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.file), c.calls) << c.name;
}

// The lines are in file order, oldest first, while the entries are in list order, newest first.
struct RecentCase {
    const char* name;
    QStringList lines;
    QStringList entries;
};

TEST(LoadSettings, RecentFilesRebuildTheList)
{
    // In the second case a, b, c give c, b, a. The second "a" moves to the front instead of being
    // added again, giving a, c, b, and after d, e and f only five fit, so b falls out. In the
    // third the empty lines are skipped and the free places stay empty at the end.
    const RecentCase cases[] = {
        { "seven lines keep the last five", { "a", "b", "c", "d", "e", "f", "g" },
            { "g", "f", "e", "d", "c" } },
        { "a path twice stands at its last line", { "a", "b", "c", "a", "d", "e", "f" },
            { "f", "e", "d", "a", "c" } },
        { "as written: oldest first", { "", "", "old", "mid", "new" }, { "new", "mid", "old", "", "" } },
    };
    for (const auto& c : cases) {
        QByteArray file = "[Recent Files]\r\n";
        for (const QString& l : c.lines)
            file += "RecentFileName=" + l.toUtf8() + "\r\n";
        FakeWindow w;
        modLoad::LoadSettings(file, w);
        EXPECT_EQ(QStringList(w.recent.entries().begin(), w.recent.entries().end()), c.entries) << c.name;
    }
}

SettingsSnapshot sampleSnapshot()
{
    SettingsSnapshot s;
    s.fontFace = QStringLiteral("Courier New");
    s.fontSize = 9.75;
    // In the order top, left, height, width. The negative and the fractional value show that
    // neither sign nor fraction is lost on writing.
    s.window = { -15, 30.5, 9000, 12000 };
    s.commandCharacter = QStringLiteral("#");
    s.toggles = { true, false, true, false };
    // The empty entry in the middle is there to show that each place is written, filled or not.
    s.recentFiles = { "C:/new.txt", "C:/b.rtf", "", "C:/\u00E4.txt", "" };
    return s;
}

// One value for each slot in slot order, all different, so two colours that changed places would
// be noticed.
constexpr ColorTable kSampleColors = { 0, 1, 255, 65280, 16711680, 16777215, 123456, 7 };

// Recent files are written from the last place to the first. Loading pushes each line to the
// front, so the newest has to come last in the file to end up on top again.
TEST(SaveSettings, WritesTheWholeFile)
{
    modLoad m;
    m.StoreColors(kSampleColors);
    const QByteArray expected = "[Colors]\r\n"
                                "RegularTextColor=0\r\n"
                                "CommandColor=1\r\n"
                                "ProcColor=255\r\n"
                                "VarColor=65280\r\n"
                                "BracerColor=16711680\r\n"
                                "BackgroundColor=16777215\r\n"
                                "ZarnSCColor=123456\r\n"
                                "OperatorColor=7\r\n"
                                "\r\n"
                                "[Font]\r\n"
                                "FontFace=Courier New\r\n"
                                "FontSize=9.75\r\n"
                                "\r\n"
                                "[Window Positions]\r\n"
                                "MainTop=-15\r\n"
                                "MainLeft=30.5\r\n"
                                "MainHeight=9000\r\n"
                                "MainWidth=12000\r\n"
                                "\r\n"
                                "[Misc]\r\n"
                                "CommandCharacter=#\r\n"
                                "BracerMatcherShowActiveProgress=True\r\n"
                                "CompilerAddNotes=False\r\n"
                                "CompilerAddCrLf=True\r\n"
                                "AutoCompleteBracers=False\r\n"
                                "\r\n"
                                "[Recent Files]\r\n"
                                "RecentFileName=\r\n"
                                "RecentFileName=C:/\xC3\xA4.txt\r\n"
                                "RecentFileName=\r\n"
                                "RecentFileName=C:/b.rtf\r\n"
                                "RecentFileName=C:/new.txt\r\n"
                                "\r\n";
    const QByteArray actual = m.SaveSettings(sampleSnapshot());
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
    // Counts the line ends on their own: 10 for the colours, 4 for the font, 6 for the window and
    // 7 each for the last two sections, with the empty line after every section included.
    EXPECT_EQ(actual.count("\r\n"), 34);
}

// A font face or size without a value still gets its line, with nothing after the "=". Loading
// makes no call for such a line.
TEST(SaveSettings, MixedFontWritesEmptyValues)
{
    SettingsSnapshot s = sampleSnapshot();
    s.fontFace.reset();
    s.fontSize.reset();
    EXPECT_TRUE(modLoad().SaveSettings(s).contains("\r\n[Font]\r\nFontFace=\r\nFontSize=\r\n\r\n"));
}

TEST(SaveSettings, SaveLoadSaveIsStable)
{
    // The list has no gaps: entries fill from the top.
    SettingsSnapshot sample = sampleSnapshot();
    // An empty line is skipped on loading, so a gap in the middle would close up and the second
    // file would differ from the first.
    sample.recentFiles = { "C:/new.txt", "C:/b.rtf", "C:/\u00E4.txt", "", "" };
    SettingsSnapshot mixed = sample;
    mixed.fontFace.reset();
    mixed.fontSize.reset();
    SettingsSnapshot full = sample;
    full.recentFiles = { "e", "d", "c", "b", "a" };
    // An empty command character is a value of its own: unlike an empty font face it is passed on
    // when loaded, and so it must survive the round trip.
    full.commandCharacter.clear();
    const SettingsSnapshot cases[] = { sample, mixed, full, modLoad::defaultSnapshot() };
    for (const auto& s : cases) {
        modLoad first;
        first.StoreColors(kSampleColors);
        const QByteArray written = first.SaveSettings(s);
        FakeWindow w;
        modLoad::LoadSettings(written, w);
        modLoad second;
        // The colours are not part of the snapshot, so they have to be carried over separately
        // from the fake's table.
        second.StoreColors(w.colors);
        EXPECT_EQ(second.SaveSettings(w.state).toStdString(), written.toStdString());
    }
}

// Reads the file from the source tree, in binary mode so that its line ends reach the comparison
// unchanged.
QByteArray shippedFile()
{
    QFile f(QStringLiteral(ZARN_SOURCE_DIR "/resources/Zarn_Edit.ini"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "resources/Zarn_Edit.ini";
    return f.readAll();
}

// Any change to a default, or to the way the file is written, has to be made in the shipped file
// as well, down to the byte.
TEST(Defaults, ShippedFileIsTheDefaultsAsWritten)
{
    modLoad m;
    m.StoreColors(modLoad::defaultColors());
    EXPECT_EQ(shippedFile().toStdString(), m.SaveSettings(modLoad::defaultSnapshot()).toStdString());
}

TEST(Defaults, ShippedFileSetsEveryKeyToItsDefault)
{
    FakeWindow defaults;
    modLoad::applyDefaults(defaults);
    const QStringList read = load(shippedFile());
    // Compares the calls and their order, so applying the defaults must go through the keys in the
    // same sequence as the file.
    EXPECT_EQ(read, defaults.calls);
    QSet<QString> keys;
    for (const QString& call : read)
        keys.insert(call.section(u'=', 0, 0));
    // The part before "=" names the key: 8 colours, 2 for the font, 4 window values, the command
    // character and 4 toggles make 19. The recent files add none, as their lines in the shipped
    // file are empty.
    EXPECT_EQ(keys.size(), 19) << read.join(u'|').toStdString();
}

// Only equality with the background is ruled out here; how well two different colours contrast is
// not measured.
TEST(Defaults, SchemeIsReadable)
{
    const ColorTable& c = modLoad::defaultColors();
    constexpr int kBackground = 5;
    for (int slot = 0; slot < kColorSlotCount; ++slot) {
        if (slot != kBackground)
            EXPECT_NE(c[std::size_t(slot)], c[kBackground]) << "slot " << slot;
    }
}

TEST(FontSize, RoundsHalfToEven)
{
    // Only exact halves go to the even neighbour: 9.5 and 10.5 both give 10, and -2.5 gives -2
    // while -3.5 gives -4. Everything else goes to the nearest whole number, as 9.75 to 10.
    const struct {
        double value;
        int whole;
    } cases[] = {
        { 9, 9 },
        { 9.25, 9 },
        { 9.5, 10 },
        { 9.75, 10 },
        { 10.5, 10 },
        { 0.5, 0 },
        { -2.5, -2 },
        { -3.5, -4 },
        { -2.25, -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(modLoad::roundHalfToEven(c.value), c.whole) << c.value;
}

} // namespace
