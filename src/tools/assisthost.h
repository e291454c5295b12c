#pragma once

#include "document/colorvalue.h"

#include <QString>

namespace zarn {

class RichSurface;
class ScriptDocument;

// What completion, hints and help for the word at the caret need of the
// main window.
class AssistHost {
public:
    virtual ~AssistHost() = default;
    virtual ScriptDocument& document() = 0;
    virtual RichSurface& surface() = 0;
    // The folder of the help files; empty when none was found at start.
    virtual QString helpDirPath() const = 0;
    virtual ColorValue colorSlot(int k) const = 0;
    virtual QString commandCharacter() const = 0;
    virtual bool inNotation() const = 0;
    virtual void setRecordUndo(bool on) = 0;
    virtual void markChanged() = 0;
    virtual void showInViewer(const QString& caption, const QString& text, const QString& fontName,
        int pointSize, bool bold = false, int caret = 0)
        = 0;
    // The status bar's first panel.
    virtual void showStatus(const QString& text) = 0;
    // A modal dialog is open or a command runs: no list opens by itself.
    virtual bool busy() const = 0;
};

} // namespace zarn
