#pragma once

#include "document/colorvalue.h"
#include "settings/settingssnapshot.h"
#include "settings/settingstarget.h"

#include <QByteArray>
#include <array>

namespace zarn {

constexpr int kColorSlotCount = 8;
using ColorTable = std::array<ColorValue, kColorSlotCount>;

// The settings file "Zarn_Edit.ini": its reader, its writer and the saved
// colour table that the writer takes its colours from.
class modLoad {
public:
    // Keeps the colours that SaveSettings writes, slot 0 first.
    void StoreColors(const ColorTable& colors) { vColorTable = colors; }
    const ColorTable& colorTable() const { return vColorTable; }

    // Applies every recognised "key=value" line in file order, so a later
    // line wins. Lines end at CR or CR LF; a lone LF ends no line. Keys are
    // whole and case-sensitive, nothing is trimmed. A value that cannot be
    // converted, an empty FontFace and an empty RecentFileName are skipped,
    // as is a RecentFileName longer than a path can be (4,096 bytes).
    // Bytes are UTF-8 when valid, otherwise Windows-1252.
    static void LoadSettings(const QByteArray& fileBytes, SettingsTarget& target);

    // The whole 34-line file, lines ended by CR LF, in UTF-8.
    QByteArray SaveSettings(const SettingsSnapshot& snapshot) const;

    // The values of the shipped settings file, applied key by key in file
    // order; loading starts from these so a missing or partial file still
    // gives a usable editor.
    static void applyDefaults(SettingsTarget& target);
    static const ColorTable& defaultColors();
    static SettingsSnapshot defaultSnapshot();

    // The whole-number font size: halves go to the even neighbour.
    static int roundHalfToEven(double value);

private:
    ColorTable vColorTable {};
};

} // namespace zarn
