#pragma once

#include "document/editorhost.h"
#include "platform/windowhost.h"

namespace zarn {

// What the bracer commands need of the main window.
class BracerHost : public EditorHost, public WindowHost {
public:
    // The tick of "Show Active Progress (slower)".
    virtual bool showActiveProgress() const = 0;
    // True: no user edits; the caret and the keyboard selection still move.
    virtual void setLocked(bool on) = 0;
};

} // namespace zarn
