/*
 * Decides what a key press should do without touching the document: a KeyContext goes in, a
 * KeyAction comes out. Codes 26 to 29 return at once with only a special key set. Other codes run
 * down a list of rules in which the first match returns, so the order of the rules is part of
 * their meaning. Nothing is remembered here between keys; the notation state arrives in the
 * context and a new value leaves in the action.
 */
#include "keyrules.h"

namespace zarn::typing {

namespace {

constexpr char16_t kTab = 9;
constexpr char16_t kLf = 10;
constexpr char16_t kCr = 13;

bool isOperator(char16_t c)
{
    return c == u'"' || c == u'|' || c == u'&' || c == u'>' || c == u'<' || c == u'=' || c == u'!';
}

bool isBreak(char16_t c)
{
    return c == kCr || c == kLf;
}

} // namespace

KeyAction keyPress(const KeyContext& key)
{
    KeyAction a;
    switch (key.code) {
    case 26:
        a.special = SpecialKey::Undo;
        return a;
    case 27:
        a.special = SpecialKey::PreviousBracer;
        return a;
    case 28:
        a.special = SpecialKey::MatchBracer;
        return a;
    case 29:
        a.special = SpecialKey::NextBracer;
        return a;
    default:
        break;
    }
    a.general = true;
    const char16_t ch = key.code;
    const bool isCommand = key.commandCharacter && ch == key.commandCharacter->unicode();
    // Compares colours, not slots: two slots of equal colour cannot be told apart, and with no
    // single typing colour the answer is false.
    auto typingIs = [&](int slot) { return key.typingColor && *key.typingColor == key.scheme[size_t(slot)]; };
    // The tab itself is cancelled and the spaces are queued instead; a width of 0 leaves just the
    // cancelled key.
    auto tabToSpaces = [&] {
        a.cancel = true;
        a.queuedSpaces = key.tabWidth;
    };

    // Must come before `prev` is read, as there is no character to look at.
    if (!key.previous) {
        if (isCommand)
            a.typingSlot = slotIndex(Slot::Command);
        else if (ch == u'@')
            a.typingSlot = slotIndex(Slot::Proc);
        else if (ch == kTab)
            tabToSpaces();
        else
            a.typingSlot = slotIndex(Slot::Regular);
        return a;
    }
    const char16_t prev = key.previous->unicode();
    const bool prevIsCommand = key.commandCharacter && prev == key.commandCharacter->unicode();

    // Placed ahead of the other rules so that an escaped or notation character starts no command
    // and completes no pair. Within a notation the typing colour is left alone until a line break
    // ends it.
    if (prev == u'\\' || key.inNotation) {
        if (isBreak(ch)) {
            a.inNotation = false;
            a.typingSlot = slotIndex(Slot::Regular);
        } else if (!key.inNotation) {
            a.typingSlot = slotIndex(Slot::Regular);
        }
        return a;
    }
    if (isCommand) {
        // "; /" begins a command, while the slash in "a/" stays regular, taking "/" as the command
        // character.
        const bool starts
            = prev == u';' || prev == u',' || isBreak(prev) || prev == u'{' || prev == u' ' || prev == kTab;
        a.typingSlot = starts ? slotIndex(Slot::Command) : slotIndex(Slot::Regular);
        return a;
    }
    if ((ch == u'%' || ch == u'*' || ch == u'+' || ch == u'-') && typingIs(slotIndex(Slot::Var))) {
        a.typingSlot = slotIndex(Slot::Regular);
        return a;
    }
    // The command character before is excluded so that "&" after it can reach the notation rule
    // below.
    if (isOperator(ch) && !prevIsCommand) {
        a.typingSlot = slotIndex(Slot::Operator);
        return a;
    }
    if (prev == u'%' && ch >= u'0' && ch <= u'9') {
        a.recolorLength = 1;
        a.recolorSlot = slotIndex(Slot::Operator);
        a.typingSlot = slotIndex(Slot::Operator);
        return a;
    }
    if (ch == u'@') {
        a.typingSlot = slotIndex(Slot::Proc);
        return a;
    }
    if (ch == u' ' || isBreak(ch) || ch == kTab || ch == u'"') {
        a.typingSlot = slotIndex(Slot::Regular);
        if (ch == kTab)
            tabToSpaces();
        return a;
    }
    if (ch == u'(' || ch == u')') {
        a.typingSlot = slotIndex(Slot::Proc);
        // The ")" is typed first and the "(" is not cancelled. From caret 5, ")" lands at 5, the
        // caret goes from 6 back to 5, and "(" then goes in there, pushing ")" to 6.
        if (ch == u'(' && key.autoComplete) {
            a.typeNow = QStringLiteral(")");
            a.caretMove = -1;
        }
        return a;
    }
    if (prev == u'(' || prev == u')') {
        a.typingSlot = ch == u'}' || ch == u';' ? slotIndex(Slot::Bracer)
            : ch == u'$'                        ? slotIndex(Slot::Var)
                                                : slotIndex(Slot::Regular);
        return a;
    }
    if (ch == u'$') {
        a.typingSlot = slotIndex(Slot::Var);
        return a;
    }
    if (ch == u'{' || ch == u';' || ch == u'}') {
        a.typingSlot = slotIndex(Slot::Bracer);
        // Here both bracers are inserted, so the key is cancelled or a second "{" would follow.
        // From caret 5 the pair ends at 7 and the move leaves the caret at 6, between them.
        if (ch == u'{' && key.autoComplete) {
            a.insert = QStringLiteral("{}");
            a.insertSlot = slotIndex(Slot::Bracer);
            a.cancel = true;
            a.caretMove = -1;
        }
        return a;
    }
    if (ch == u',' && (typingIs(slotIndex(Slot::Var)) || typingIs(slotIndex(Slot::Proc)))) {
        a.typingSlot = slotIndex(Slot::Regular);
        return a;
    }
    if (prev == u'}' || prev == u';' || prev == u'{') {
        a.typingSlot = slotIndex(Slot::Regular);
        return a;
    }
    if ((ch == u'~' || ch == u'&' || ch == u'*') && prevIsCommand) {
        a.recolorLength = 2;
        a.recolorSlot = slotIndex(Slot::Notation);
        a.typingSlot = slotIndex(Slot::Notation);
        a.inNotation = true;
        return a;
    }
    // Ends the operator colour at the first character that no rule above has claimed.
    if (typingIs(slotIndex(Slot::Operator))) {
        a.typingSlot = slotIndex(Slot::Regular);
        return a;
    }
    // No typing slot is set, so the current colour carries on, as for the letters of a command's
    // name.
    return a;
}

} // namespace zarn::typing
