#pragma once

#include "document/editorhost.h"
#include "platform/windowhost.h"

namespace zarn {

// What the multi-function finder needs of the main window.
class FinderHost : public EditorHost, public WindowHost {
public:
    // The main window comes forward with the keyboard focus.
    virtual void bringToFront() = 0;
};

} // namespace zarn
