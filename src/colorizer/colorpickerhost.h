#pragma once

#include "document/colorvalue.h"

#include <QString>
#include <array>

namespace zarn {

// What the colour dialog needs of the main window: the working scheme, the
// command character, and the two calls that install and keep a saved scheme.
class ColorPickerHost {
public:
    virtual ~ColorPickerHost() = default;
    // nColorArray(k), k in 0..7.
    virtual ColorValue colorSlot(int k) const = 0;
    virtual QString commandCharacter() const = 0;
    virtual void SetColorArray(int n, ColorValue c) = 0;
    // Slot 0 first.
    virtual void StoreColors(const std::array<ColorValue, 8>& colors) = 0;
};

} // namespace zarn
