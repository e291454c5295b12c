#pragma once

#include <QtGlobal>

namespace zarn {

// A colour as the settings file and the colour scheme keep it: red in the
// lowest byte, then green, then blue, top byte 0.
using ColorValue = quint32;

constexpr ColorValue colorValue(int r, int g, int b)
{
    return ColorValue(r & 0xff) | (ColorValue(g & 0xff) << 8) | (ColorValue(b & 0xff) << 16);
}
constexpr int redOf(ColorValue c)
{
    return int(c & 0xff);
}
constexpr int greenOf(ColorValue c)
{
    return int((c >> 8) & 0xff);
}
constexpr int blueOf(ColorValue c)
{
    return int((c >> 16) & 0xff);
}

} // namespace zarn
