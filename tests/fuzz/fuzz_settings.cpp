/*
 * Loads arbitrary bytes as settings, saves what was collected, then loads and saves that result
 * again, aborting unless both saved files are identical. The raw input is never compared, since
 * only written files have to be stable. Collect also aborts on values the reader must not pass on.
 */
#include "settings/modload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps what the reader applied, as the window would.
class Collect : public zarn::SettingsTarget {
public:
    zarn::SettingsSnapshot snap = zarn::modLoad::defaultSnapshot();
    zarn::ColorTable colors = zarn::modLoad::defaultColors();

    void SetColorArray(int n, zarn::ColorValue value) override
    {
        if (n < 0 || n >= zarn::kColorSlotCount)
            std::abort();
        colors[size_t(n)] = value;
    }
    void setFontFace(const QString& face) override { snap.fontFace = face; }
    void setFontSize(double points) override
    {
        // Written as a negation so that NaN is rejected along with zero and negative sizes.
        if (!(points > 0))
            std::abort();
        snap.fontSize = points;
    }
    void setWindowGeometry(zarn::WindowValue which, double twips) override { snap[which] = twips; }
    void setCommandCharacter(const QString& c) override { snap.commandCharacter = c; }
    void setToggle(zarn::Toggle which, bool on) override { snap[which] = on; }
    void fncRecentFiles(const QString& path) override
    {
        if (path.isEmpty())
            std::abort();
        auto& r = snap.recentFiles;
        auto it = std::find(r.begin(), r.end(), path);
        // An unknown path takes the last slot, dropping the oldest entry.
        if (it == r.end())
            it = r.end() - 1;
        // Shifts the entries before the slot down by one: with a, b, c, d, loading c gives c, a,
        // b, d.
        std::move_backward(r.begin(), it, it + 1);
        r[0] = path;
    }
};

} // namespace

// Whatever a settings file holds, what is read back from the file written
// for it is read the same way again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    Collect first;
    zarn::modLoad::LoadSettings(input, first);
    zarn::modLoad writer;
    writer.StoreColors(first.colors);
    const QByteArray written = writer.SaveSettings(first.snap);
    Collect second;
    zarn::modLoad::LoadSettings(written, second);
    // Colours travel separately from the snapshot, so they must be replaced before the second
    // save.
    writer.StoreColors(second.colors);
    if (writer.SaveSettings(second.snap) != written) {
        std::fputs("settings: a written file does not read back as written\n", stderr);
        std::abort();
    }
    return 0;
}
