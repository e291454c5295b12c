#pragma once

#include <QtGlobal>

namespace zarn::colorizer {

// Colour slots of the scheme; the values index nColorArray.
enum class Slot : quint8 {
    Regular = 0,
    Command = 1,
    Proc = 2,
    Var = 3,
    Bracer = 4,
    Background = 5,
    Notation = 6,
    Operator = 7,
};

// `start` is a 0-based offset into the text (position p is offset p - 1).
struct ColorRun {
    int start;
    int length;
    Slot slot;

    friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

} // namespace zarn::colorizer
