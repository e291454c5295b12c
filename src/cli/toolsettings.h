#pragma once

#include "settings/modload.h"
#include "settings/settingstarget.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace zarn::cli {

// The part of the editor's settings the command-line tool uses.
struct ToolSettings {
    ColorTable colors {};
    QString commandCharacter;
    QString fontFace;
    double fontSize = 0;
    std::array<bool, kToggleCount> toggles {};

    bool operator[](Toggle t) const { return toggles[std::size_t(t)]; }
};

// The shipped defaults, then each line of `fileBytes` over them as the
// editor applies its settings file; nullptr for the defaults alone.
ToolSettings loadToolSettings(const QByteArray* fileBytes);

} // namespace zarn::cli
