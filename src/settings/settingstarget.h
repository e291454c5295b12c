#pragma once

#include "document/colorvalue.h"

#include <QString>

namespace zarn {

// The four window values of the settings file, in twips.
enum class WindowValue { Top, Left, Height, Width };
constexpr int kWindowValueCount = 4;

// The option ticks kept between runs; each names its settings key.
enum class Toggle { BracerMatcherShowActiveProgress, CompilerAddNotes, CompilerAddCrLf, AutoCompleteBracers };
constexpr int kToggleCount = 4;

// Where the settings file's lines are applied: the main window, or a fake
// in tests. Each call sets one value; a value never read is never set.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;

    // `n` is a colour slot 0..7.
    virtual void SetColorArray(int n, ColorValue value) = 0;
    // The surface's typing font and the font given to plain-text documents.
    virtual void setFontFace(const QString& face) = 0;
    // `points` > 0; the whole-number size is modLoad::roundHalfToEven(points).
    virtual void setFontSize(double points) = 0;
    virtual void setWindowGeometry(WindowValue which, double twips) = 0;
    // Any length, the empty text included.
    virtual void setCommandCharacter(const QString& character) = 0;
    virtual void setToggle(Toggle which, bool on) = 0;
    // Puts a non-empty path on top of the recent-file list.
    virtual void fncRecentFiles(const QString& path) = 0;
};

} // namespace zarn
