#pragma once

#include "settings/settingstarget.h"

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

namespace zarn {

constexpr int kRecentFileCount = 5;

// The editor's state at close, as SaveSettings writes it (the colours come
// from modLoad's saved table instead).
struct SettingsSnapshot {
    // The font at the caret or of the selection; nullopt when the selection
    // mixes faces or sizes, written as an empty value.
    std::optional<QString> fontFace;
    std::optional<double> fontSize;
    std::array<double, kWindowValueCount> window {}; // twips, by WindowValue
    QString commandCharacter;
    std::array<bool, kToggleCount> toggles { true, true, true, true }; // by Toggle
    std::array<QString, kRecentFileCount> recentFiles; // entry 0 the newest; empty = unused

    double& operator[](WindowValue w) { return window[std::size_t(w)]; }
    double operator[](WindowValue w) const { return window[std::size_t(w)]; }
    bool& operator[](Toggle t) { return toggles[std::size_t(t)]; }
    bool operator[](Toggle t) const { return toggles[std::size_t(t)]; }
};

} // namespace zarn
