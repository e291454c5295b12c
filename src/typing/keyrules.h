#pragma once

#include "colorizer/colorscan.h"
#include "document/colorvalue.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

namespace zarn::typing {

// The scheme's slots are the colorizer's; actions carry their indices.
using colorizer::Slot;
constexpr int slotIndex(Slot s)
{
    return int(s);
}

// What a key press sees: the typed code, the character before the caret
// (none at the start of the document), the typing colour as the surface
// reports it (none over a selection of several colours) and the settings.
struct KeyContext {
    char16_t code = 0;
    std::optional<QChar> previous;
    std::optional<ColorValue> typingColor;
    bool inNotation = false;
    bool autoComplete = true;
    std::optional<QChar> commandCharacter; // none while it is empty
    int tabWidth = 3;
    std::array<ColorValue, 8> scheme {}; // slot k's colour
};

// The bracer and undo keys, which insert nothing.
enum class SpecialKey { None, Undo, PreviousBracer, MatchBracer, NextBracer };

// What the window does for a key, in this order: recolour before the caret,
// set the typing colour, insert text, type keys, move the caret; then the
// typed character goes in unless the key is cancelled.
struct KeyAction {
    SpecialKey special = SpecialKey::None;
    // Recolour the characters from the caret minus one: 1 for the "%" before
    // a digit, 2 for the command character and the character after the
    // caret when a notation begins.
    int recolorLength = 0;
    int recolorSlot = 0;
    std::optional<int> typingSlot;
    QString insert; // at the caret, in `insertSlot`
    int insertSlot = 0;
    QString typeNow; // through the handler, before the caret moves
    int queuedSpaces = 0; // through the handler, after it returns
    int caretMove = 0;
    bool cancel = false;
    std::optional<bool> inNotation; // a new value
    // The general branch records the change the key makes and marks the
    // document changed; the special keys do neither.
    bool general = false;
};

KeyAction keyPress(const KeyContext& key);

} // namespace zarn::typing
