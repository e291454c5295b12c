/*
 * Turns the name of a control word into the action the reader takes on it and, for words that
 * stand for one character, that character. The words sit in one constant array, and a table of
 * array positions, hashed by name, is computed from it during compilation, so nothing is set up at
 * run time. lookupWord hashes a name the same way, follows the same probe order and copies the
 * answer out of the array. A new word needs just a new array row, as long as the size checks still
 * hold.
 */
#include "rtfwords.h"

#include <array>

namespace zarn::rtf {

namespace {

// Names are stored without backslash or number, so \fs24 has to be looked up as fs. The character
// stays 0 unless the word is Word::Character.
struct Entry {
    std::string_view name;
    Word word = Word::Unknown;
    char16_t character = 0;
};

constexpr Entry skip(std::string_view name)
{
    return { name, Word::SkipDestination, 0 };
}
constexpr Entry underline(std::string_view name)
{
    return { name, Word::Underline, 0 };
}
constexpr Entry character(std::string_view name, char16_t c)
{
    return { name, Word::Character, c };
}

// Destinations whose text must not reach the document, whether or not the
// writer marked them with \*: style sheets, document information, pictures
// and objects, headers and footers, notes, list and revision tables, field
// instructions, and index or bookmark entries.
constexpr std::array kEntries = {
    Entry { "fonttbl", Word::FontTable },
    Entry { "colortbl", Word::ColorTable },
    skip("stylesheet"),
    skip("info"),
    skip("pict"),
    skip("nonshppict"),
    skip("shpinst"),
    skip("objdata"),
    skip("objclass"),
    skip("header"),
    skip("headerl"),
    skip("headerr"),
    skip("headerf"),
    skip("footer"),
    skip("footerl"),
    skip("footerr"),
    skip("footerf"),
    skip("footnote"),
    skip("annotation"),
    skip("atnid"),
    skip("atnauthor"),
    skip("listtable"),
    skip("listoverridetable"),
    skip("themedata"),
    skip("colorschememapping"),
    skip("datastore"),
    skip("latentstyles"),
    skip("fldinst"),
    skip("xmlnstbl"),
    skip("rsidtbl"),
    skip("revtbl"),
    skip("filetbl"),
    skip("generator"),
    skip("pgdsctbl"),
    skip("ftnsep"),
    skip("ftnsepc"),
    skip("aftnsep"),
    skip("aftnsepc"),
    skip("template"),
    skip("userprops"),
    skip("docvar"),
    skip("bkmkstart"),
    skip("bkmkend"),
    skip("tc"),
    skip("tcn"),
    skip("xe"),
    skip("txe"),
    skip("rxe"),
    skip("pn"),
    skip("pntxta"),
    skip("pntxtb"),
    skip("sp"),
    skip("sn"),
    skip("sv"),
    Entry { "ansi", Word::Ansi },
    Entry { "mac", Word::Mac },
    Entry { "pc", Word::Pc },
    Entry { "pca", Word::Pca },
    Entry { "ansicpg", Word::AnsiCodePage },
    Entry { "deff", Word::DefaultFont },
    Entry { "fcharset", Word::FontCharset },
    Entry { "cpg", Word::FontCodePage },
    Entry { "red", Word::Red },
    Entry { "green", Word::Green },
    Entry { "blue", Word::Blue },
    Entry { "plain", Word::Plain },
    Entry { "f", Word::Font },
    Entry { "fs", Word::FontSize },
    Entry { "b", Word::Bold },
    Entry { "i", Word::Italic },
    underline("ul"),
    underline("uld"),
    underline("uldash"),
    underline("uldashd"),
    underline("uldashdd"),
    underline("uldb"),
    underline("ulhwave"),
    underline("ulldash"),
    underline("ulth"),
    underline("ulthd"),
    underline("ulthdash"),
    underline("ulthdashd"),
    underline("ulthdashdd"),
    underline("ulthldash"),
    underline("ululdbwave"),
    underline("ulw"),
    underline("ulwave"),
    Entry { "ulnone", Word::UnderlineNone },
    Entry { "cf", Word::ForeColor },
    Entry { "u", Word::Unicode },
    Entry { "uc", Word::UnicodeSkip },
    Entry { "bin", Word::Binary },
    Entry { "par", Word::Par },
    Entry { "sect", Word::Par },
    character("line", u'\n'),
    character("page", u'\n'),
    character("row", u'\n'),
    character("nestrow", u'\n'),
    character("tab", u'\t'),
    character("cell", u'\t'),
    character("nestcell", u'\t'),
    character("lquote", u'\u2018'),
    character("rquote", u'\u2019'),
    character("ldblquote", u'\u201C'),
    character("rdblquote", u'\u201D'),
    character("endash", u'\u2013'),
    character("emdash", u'\u2014'),
    character("bullet", u'\u2022'),
    character("enspace", u'\u2002'),
    character("emspace", u'\u2003'),
    character("qmspace", u'\u2005'),
    character("zwj", u'\u200D'),
    character("zwnj", u'\u200C'),
    character("ltrmark", u'\u200E'),
    character("rtlmark", u'\u200F'),
};

constexpr size_t kSlots = 512; // a power of two, well over twice the entries
// With at least half the slots empty, a probe for an absent name is sure to meet an empty one; in
// a full table lookupWord would never return.
static_assert(kSlots >= 2 * kEntries.size());

// Lengths are compared first, so ul does not match uld. Letter case counts.
constexpr bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// FNV-1a over the bytes, cut down to a slot number. The mask equals a modulo only because kSlots
// is a power of two. The arithmetic is unsigned, so overflow wraps and is allowed in constant
// evaluation.
constexpr size_t hashOf(std::string_view s)
{
    unsigned h = 2166136261u;
    for (char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h & (kSlots - 1);
}

// Open addressing, built at compile time: a lookup is one hash and usually
// one comparison, which matters with a control word before every token.
constexpr std::array<unsigned char, kSlots> buildSlots()
{
    // Zero marks an empty slot, so a slot holds the array position plus one: fonttbl, at position
    // 0, is stored as 1.
    std::array<unsigned char, kSlots> slots {};
    for (size_t i = 0; i < kEntries.size(); ++i) {
        size_t h = hashOf(kEntries[i].name);
        // A taken slot passes the entry on to the next, the mask wrapping 511 round to 0. If a
        // name were listed twice, the later row would sit behind the earlier one and never be
        // found.
        while (slots[h] != 0)
            h = (h + 1) & (kSlots - 1);
        slots[h] = static_cast<unsigned char>(i + 1);
    }
    return slots;
}

// Position plus one has to fit in the unsigned char of a slot; a larger one would be cut off and
// lead to the wrong row.
static_assert(kEntries.size() < 255);
constexpr auto kSlotTable = buildSlots();

} // namespace

// Gives Word::Unknown for a name not in the table, the empty name included. The start slot and the
// step must stay the same as in buildSlots, or entries moved along by a collision would be missed.
WordInfo lookupWord(std::string_view name)
{
    for (size_t h = hashOf(name);; h = (h + 1) & (kSlots - 1)) {
        const unsigned char slot = kSlotTable[h];
        // An empty slot proves the name absent, since buildSlots would have filled it with that
        // name at the latest.
        if (slot == 0)
            return {};
        const Entry& e = kEntries[slot - 1];
        if (sameWord(e.name, name)) // words are short: no memcmp call
            return { e.word, e.character };
    }
}

} // namespace zarn::rtf
