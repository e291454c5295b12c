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
    auto typingIs = [&](int slot) { return key.typingColor && *key.typingColor == key.scheme[size_t(slot)]; };
    auto tabToSpaces = [&] {
        a.cancel = true;
        a.queuedSpaces = key.tabWidth;
    };

    if (!key.previous) {
        if (isCommand)
            a.typingSlot = Command;
        else if (ch == u'@')
            a.typingSlot = Proc;
        else if (ch == kTab)
            tabToSpaces();
        else
            a.typingSlot = RegularText;
        return a;
    }
    const char16_t prev = key.previous->unicode();
    const bool prevIsCommand = key.commandCharacter && prev == key.commandCharacter->unicode();

    if (prev == u'\\' || key.inNotation) {
        if (isBreak(ch)) {
            a.inNotation = false;
            a.typingSlot = RegularText;
        } else if (!key.inNotation) {
            a.typingSlot = RegularText;
        }
        return a;
    }
    if (isCommand) {
        const bool starts = prev == u';' || prev == u',' || isBreak(prev) || prev == u'{' || prev == u' ' || prev == kTab;
        a.typingSlot = starts ? Command : RegularText;
        return a;
    }
    if ((ch == u'%' || ch == u'*' || ch == u'+' || ch == u'-') && typingIs(Var)) {
        a.typingSlot = RegularText;
        return a;
    }
    if (isOperator(ch) && !prevIsCommand) {
        a.typingSlot = Operator;
        return a;
    }
    if (prev == u'%' && ch >= u'0' && ch <= u'9') {
        a.recolorLength = 1;
        a.recolorSlot = Operator;
        a.typingSlot = Operator;
        return a;
    }
    if (ch == u'@') {
        a.typingSlot = Proc;
        return a;
    }
    if (ch == u' ' || isBreak(ch) || ch == kTab || ch == u'"') {
        a.typingSlot = RegularText;
        if (ch == kTab)
            tabToSpaces();
        return a;
    }
    if (ch == u'(' || ch == u')') {
        a.typingSlot = Proc;
        if (ch == u'(' && key.autoComplete) {
            a.typeNow = QStringLiteral(")");
            a.caretMove = -1;
        }
        return a;
    }
    if (prev == u'(' || prev == u')') {
        a.typingSlot = ch == u'}' || ch == u';' ? Bracer : ch == u'$' ? Var : RegularText;
        return a;
    }
    if (ch == u'$') {
        a.typingSlot = Var;
        return a;
    }
    if (ch == u'{' || ch == u';' || ch == u'}') {
        a.typingSlot = Bracer;
        if (ch == u'{' && key.autoComplete) {
            a.insert = QStringLiteral("{}");
            a.insertSlot = Bracer;
            a.cancel = true;
            a.caretMove = -1;
        }
        return a;
    }
    if (ch == u',' && (typingIs(Var) || typingIs(Proc))) {
        a.typingSlot = RegularText;
        return a;
    }
    if (prev == u'}' || prev == u';' || prev == u'{') {
        a.typingSlot = RegularText;
        return a;
    }
    if ((ch == u'~' || ch == u'&' || ch == u'*') && prevIsCommand) {
        a.recolorLength = 2;
        a.recolorSlot = Notation;
        a.typingSlot = Notation;
        a.inNotation = true;
        return a;
    }
    if (typingIs(Operator)) {
        a.typingSlot = RegularText;
        return a;
    }
    return a;
}

} // namespace zarn::typing
