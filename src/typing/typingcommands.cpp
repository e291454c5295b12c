#include "typingcommands.h"

#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "typing/completedclosers.h"
#include "typing/keyrules.h"
#include "typing/typinghost.h"

namespace zarn {

namespace {

constexpr char16_t kBackspace = 8;

constexpr bool isPair(char16_t open, char16_t close)
{
    return (open == u'{' && close == u'}') || (open == u'(' && close == u')');
}

// A closer typed right before one that completion put in steps over it;
// Backspace right after a completion takes the pair away. True when that
// was the key's whole work.
bool typeOver(TypingHost& host, CompletedClosers& closers, char16_t code, bool pairJustCompleted)
{
    if (host.selLength() > 0)
        return false;
    const ScriptDocument& doc = host.document();
    const int caret = host.selStart();
    if (!closers.contains(caret))
        return false;
    const char16_t next = doc.charAt(caret).unicode();
    if ((code == u'}' || code == u')') && code == next) {
        closers.remove(caret);
        host.select(caret + 1, 0);
        return true;
    }
    if (code == kBackspace && pairJustCompleted && caret > 0
        && isPair(doc.charAt(caret - 1).unicode(), next)) {
        host.select(caret - 1, 2);
        host.setSelText(QString());
        host.markChanged();
        return true;
    }
    return false;
}

} // namespace

void handleKeyDown(TypingHost& host, KeyDownArgs& key)
{
    // Ignoring the keypad flag lets Insert and Delete on the keypad count too. The comparisons
    // below are exact, so Ctrl+Shift+X is not taken as Cut.
    const Qt::KeyboardModifiers mods = key.modifiers & ~Qt::KeypadModifier;
    int command = 0;
    if (mods == Qt::ControlModifier) {
        switch (key.key) {
        case Qt::Key_X:
            command = 1;
            break;
        case Qt::Key_C:
        case Qt::Key_Insert:
            command = 2;
            break;
        case Qt::Key_V:
            command = 3;
            break;
        case Qt::Key_A:
            command = 4;
            break;
        case Qt::Key_N:
            key.drop = true;
            host.newDocument();
            return;
        case Qt::Key_Y:
            key.drop = true;
            host.redo();
            return;
        default:
            return;
        }
    } else if (mods == Qt::ShiftModifier && key.key == Qt::Key_Delete) {
        command = 1;
    } else if (mods == Qt::ShiftModifier && key.key == Qt::Key_Insert) {
        command = 3;
    } else {
        return;
    }
    key.drop = true;
    host.editCommand(command);
}

void handleKeyPress(TypingHost& host, KeyPressArgs& key)
{
    using namespace typing;
    ScriptDocument& doc = host.document();
    const int caret = host.selStart();
    KeyContext k;
    k.code = key.character.unicode();
    if (caret > 0)
        k.previous = doc.charAt(caret - 1); // one character: never the whole text
    k.typingColor = host.selColor();
    k.inNotation = host.inNotation();
    k.autoComplete = host.autoComplete();
    const QString command = host.commandCharacter();
    if (!command.isEmpty())
        k.commandCharacter = command.at(0);
    k.tabWidth = host.tabWidth();
    for (int s = 0; s < 8; ++s)
        k.scheme[size_t(s)] = host.colorSlot(s);
    const KeyAction a = keyPress(k);

    switch (a.special) {
    case SpecialKey::Undo:
        key.drop = true;
        host.undo();
        return;
    case SpecialKey::PreviousBracer:
        key.drop = true;
        host.findNextBracer(0);
        return;
    case SpecialKey::MatchBracer:
        key.drop = true;
        host.matchBracer();
        return;
    case SpecialKey::NextBracer:
        key.drop = true;
        host.findNextBracer(1);
        return;
    case SpecialKey::None:
        break;
    }
    host.setRecordUndo(true);
    CompletedClosers* closers = host.completedClosers();
    const CompletedClosers::KeyScope ownMoves(closers);
    // The closer a completion types for the user goes in as typed.
    if (closers && !closers->completing()) {
        const bool pairJustCompleted = closers->justCompleted();
        closers->setJustCompleted(false);
        if (typeOver(host, *closers, k.code, pairJustCompleted)) {
            key.drop = true;
            return;
        }
    }
    if (a.recolorLength > 0) {
        host.select(caret - 1, a.recolorLength);
        host.setSelColor(host.colorSlot(a.recolorSlot));
        host.select(caret, 0);
    }
    if (a.typingSlot) {
        const ColorValue color = host.colorSlot(*a.typingSlot);
        // Over a selection the key replaces it: only what it inserts takes
        // the colour, the text about to go is not recoloured.
        if (host.selLength() > 0)
            doc.setNextEditColor(color);
        else
            host.setSelColor(color);
    }
    if (!a.insert.isEmpty()) {
        doc.setNextEditColor(host.colorSlot(a.insertSlot));
        host.setSelText(a.insert);
        host.markChanged();
        if (closers)
            closers->add(host.selStart() - 1);
    }
    if (!a.typeNow.isEmpty()) {
        const CompletedClosers::CompletingScope completing(closers);
        host.typeNow(a.typeNow);
        // The opener goes in before it once this handler is done, and
        // pushes it on.
        if (closers)
            closers->add(host.selStart() - 1);
    }
    if (closers && (!a.insert.isEmpty() || !a.typeNow.isEmpty()))
        closers->setJustCompleted(true);
    if (a.caretMove != 0)
        host.select(host.selStart() + a.caretMove, 0);
    if (a.inNotation)
        host.setInNotation(*a.inNotation);
    if (a.cancel)
        key.drop = true;
    if (a.queuedSpaces > 0)
        host.typeQueued(QString(a.queuedSpaces, QLatin1Char(' ')));
    // The key's own edit marks the document changed when it changes the
    // text; one that changes nothing (Backspace at the start) does not.
}

void InsertString(TypingHost& host, const QString& s, int slot)
{
    host.select(host.selStart(), 0);
    host.setSelColor(host.colorSlot(slot));
    host.setSelText(s);
}

} // namespace zarn
