// The key-press rules, typed into a small model of the surface: the typing
// colour goes to the next character, and a caret move makes it the colour of
// the character before the caret.
#include "typing/keyrules.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zarn::typing;

namespace {

// Slot k's colour: all distinct, so slots can be told apart.
constexpr std::array<zarn::ColorValue, 8> kSlots { 10, 11, 12, 13, 14, 15, 16, 17 };

// Models the editor just far enough to apply what keyPress returns. `text` and `painting` must
// keep one slot per UTF-16 unit, so text goes in through insert(), which extends both. `typing` is
// the slot that the next character gets. It follows the character before the caret after a move,
// unless a key's action sets it.
struct Typist {
    QString text;
    std::vector<int> painting; // per character
    int caret = 0;
    int typing = slotIndex(Slot::Regular);
    bool inNotation = false;
    bool autoComplete = true;
    int tabWidth = 3;
    std::optional<QChar> command = QChar(u'/');
    std::vector<SpecialKey> specials;

    // At position 0 there is no character before the caret, so `typing` keeps the value it had.
    void moveCaret(int to)
    {
        caret = to;
        if (caret > 0)
            typing = painting[size_t(caret - 1)];
    }
    // Leaves `typing` alone: a completed closer may go in with a slot of its own without changing
    // what the next key is painted.
    void insert(const QString& s, int slot)
    {
        text.insert(caret, s);
        painting.insert(painting.begin() + caret, size_t(s.size()), slot);
        caret += int(s.size());
    }
    // Builds the context from the present state, asks keyPress for an action and applies its parts
    // in a fixed order. Later parts build on earlier ones, so the order decides both the place and
    // the colour of what goes in.
    void press(char16_t code)
    {
        KeyContext k;
        k.code = code;
        if (caret > 0)
            k.previous = text[caret - 1];
        // The rules are given a colour, not a slot number, and have to find the slot through
        // `scheme`. Slot 3, for instance, is passed as 13.
        k.typingColor = kSlots[size_t(typing)];
        k.inNotation = inNotation;
        k.autoComplete = autoComplete;
        k.commandCharacter = command;
        k.tabWidth = tabWidth;
        k.scheme = kSlots;
        const KeyAction a = keyPress(k);
        // A special key is only noted. Returning here leaves the text, caret and colours as they
        // were and ignores the rest of the action.
        if (a.special != SpecialKey::None) {
            specials.push_back(a.special);
            return;
        }
        // Repaints from the character before the caret onwards: with the caret at 3 and a length
        // of 2, indices 2 and 3. This is how the "/" of " /&x" ends in slot 6, while in " /\"" it
        // ends in slot 1.
        if (a.recolorLength > 0) {
            for (int i = caret - 1; i < caret - 1 + a.recolorLength && i < int(text.size()); ++i)
                painting[size_t(i)] = a.recolorSlot;
            // The caret stays where it is. The call only reads the typing slot again from the
            // repainted character, and comes before `typingSlot` so that an explicit slot wins.
            moveCaret(caret);
        }
        if (a.typingSlot)
            typing = *a.typingSlot;
        if (!a.insert.isEmpty())
            insert(a.insert, a.insertSlot);
        // These go through the rules one by one, each seeing the text and caret the last one left.
        for (QChar c : a.typeNow)
            press(c.unicode());
        // Zero must be skipped, because moveCaret would replace the slot set above with that of
        // the character before the caret.
        if (a.caretMove)
            moveCaret(caret + a.caretMove);
        if (a.inNotation)
            inNotation = *a.inNotation;
        // The key's own character comes after the caret move, so it lands at the new place in the
        // colour found there. For " (" the closer is already in at index 1 and the caret is back
        // at 1, so "(" goes in before it, in slot 0.
        if (!a.cancel)
            insert(QString(QChar(code)), typing);
        // Queued spaces follow the key itself and are pressed like typed ones, under the notation
        // state set just above.
        for (int i = 0; i < a.queuedSpaces; ++i)
            press(u' ');
    }
    void type(const QString& s)
    {
        for (QChar c : s)
            press(c.unicode());
    }
    // One digit per character: its slot.
    std::string painted() const
    {
        std::string out;
        for (int s : painting)
            out += char('0' + s);
        return out;
    }
};

// One row: the keys, the settings they are typed under and the state expected afterwards.
// `painted` needs one digit per character of `text`, counting completed closers and the line
// break.
struct TypedCase {
    const char* name;
    const char* before; // typed first, in an empty document
    QString keys;
    const char* text; // the document after
    const char* painted;
    int caret = -1; // -1: at the end
    bool autoComplete = true;
    int tabWidth = 3;
};

// In " {Joe}" the completed "}" stays behind the caret's position, so the typed one goes in before
// it. That gives " {Joe}}" with the caret at 6 of 7, and 0400044 as the slots.
const TypedCase kCases[] = {
    { "a command, then a space", "", QStringLiteral("/action "), "/action ", "11111110" },
    { "a bracer completes itself after a space", "", QStringLiteral(" {"), " {}", "044", 2 },
    { "no completion when off", "", QStringLiteral(" {"), " {", "04", -1, false },
    { "text after a bracer is regular; a closing bracer is typed again", "", QStringLiteral(" {Joe}"),
        " {Joe}}", "0400044", 6 },
    { "a variable marker after a digit marker", "", QStringLiteral(" '%0'"), " '%0'", "00770" },
    { "a slash after a digit is no command", "", QStringLiteral("5/2"), "5/2", "000" },
    { "a variable, then arithmetic", "", QStringLiteral(" $x+1"), " $x+1", "03300" },
    { "a dollar at the start of the document", "", QStringLiteral("$x"), "$x", "00" },
    { "an operator, then regular text", "", QStringLiteral("a=b"), "a=b", "070" },
    { "a note line, then the next line", "", QStringLiteral("/~ note\r/x"), "/~ note\r/x",
        "66666660"
        "11" },
    // The caret moved back between the two, so the "(" takes the colour of
    // the character before it, the space's.
    { "a parenthesis completes itself", "", QStringLiteral(" ("), " ()", "002", 2 },
    { "a parenthesis alone when off", "", QStringLiteral(" ("), " (", "02", -1, false },
    { "a brace right after a parenthesis is not completed", "", QStringLiteral(" (){"), " (){", "0220", 4,
        false },
    { "a procedure", "", QStringLiteral("@Len(x"), "@Len(x)", "2222202", 6 },
    { "a tab becomes spaces", "", QStringLiteral("a\t"), "a   ", "0000" },
    { "a tab at width 0 gives nothing", "", QStringLiteral("a\t"), "a", "0", -1, true, 0 },
    { "a tab at the start of the document", "", QStringLiteral("\t"), "   ", "000" },
    { "a tab after a backslash stays a tab", "", QStringLiteral(" \\\t"), " \\\t", "000" },
    { "a tab in a note line stays a tab", "", QStringLiteral("/~\t"), "/~\t", "666" },
    { "a double quote after the command character is regular", "", QStringLiteral(" /\""), " /\"", "010" },
    { "an ampersand after the command character starts a notation", "", QStringLiteral(" /&x"), " /&x",
        "0666" },
    { "a command after a semicolon", "", QStringLiteral("x;/y"), "x;/y", "0411" },
    { "a comma ends a variable", "", QStringLiteral("$a,b"), "$a,b", "0000" },
    { "a comma ends a variable after a space", "", QStringLiteral(" $a,b"), " $a,b", "03300" },
};

TEST(KeyRules, TypedSequencesColourAsTheyAreTyped)
{
    for (const TypedCase& c : kCases) {
        // A new model for each row, so no colour, caret or notation state carries over from the
        // row before.
        Typist t;
        t.autoComplete = c.autoComplete;
        t.tabWidth = c.tabWidth;
        t.type(QString::fromUtf8(c.before));
        t.type(c.keys);
        EXPECT_EQ(t.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(t.painted(), std::string(c.painted)) << c.name;
        EXPECT_EQ(t.caret, c.caret < 0 ? int(t.text.size()) : c.caret) << c.name;
    }
}

// Calls keyPress directly, without the model. `general` must be false for these four codes, since
// it stands for a key that is recorded and changes the document.
TEST(KeyRules, ControlCodesInsertNothingAndAreNoChange)
{
    struct Case {
        char16_t code;
        SpecialKey special;
    };
    for (const Case& c : { Case { 26, SpecialKey::Undo }, Case { 27, SpecialKey::PreviousBracer },
             Case { 28, SpecialKey::MatchBracer }, Case { 29, SpecialKey::NextBracer } }) {
        KeyContext k;
        k.code = c.code;
        k.previous = QChar(u'x');
        const KeyAction a = keyPress(k);
        EXPECT_EQ(a.special, c.special) << int(c.code);
        EXPECT_FALSE(a.general) << int(c.code);
    }
    KeyContext backspace;
    backspace.code = 8;
    EXPECT_TRUE(keyPress(backspace).general) << "every other key records and marks the document changed";
}

// Slots holding the same colour cannot be told apart, and a typing colour of
// several colours matches none.
TEST(KeyRules, TypingColourIsComparedByValue)
{
    // One context serves the three checks, so the "x" before the caret and the scheme stay the
    // same while the typing colour and the key vary.
    KeyContext k;
    k.code = u'+';
    k.previous = QChar(u'x');
    k.scheme = kSlots;
    k.typingColor = kSlots[slotIndex(Slot::Var)];
    EXPECT_EQ(keyPress(k).typingSlot, std::optional<int>(slotIndex(Slot::Regular)))
        << "arithmetic ends a variable";
    k.typingColor = std::nullopt;
    EXPECT_EQ(keyPress(k).typingSlot, std::nullopt);
    // Now 13 stands for slots 3 and 7 alike. A letter would carry a variable on, as the "x" does
    // in " $x+1", but after an operator it turns regular, as the "b" does in "a=b". The second
    // rule is the one that shows.
    k.scheme[slotIndex(Slot::Operator)] = kSlots[slotIndex(Slot::Var)]; // slot 7 shares slot 3's colour
    k.code = u'x';
    k.typingColor = kSlots[slotIndex(Slot::Var)];
    EXPECT_EQ(keyPress(k).typingSlot, std::optional<int>(slotIndex(Slot::Regular))) << "taken for slot 7 too";
}

// With "/" as the command character, "/~" would start a note line in slot 6. Without one, both
// slashes are plain text and the notation state stays off.
TEST(KeyRules, NoCommandCharacterMeansNoCommand)
{
    Typist t;
    t.command = std::nullopt;
    t.type(QStringLiteral("/a /~"));
    EXPECT_EQ(t.painted(), "00000");
    EXPECT_FALSE(t.inNotation);
}

} // namespace
