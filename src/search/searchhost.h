#pragma once

#include "document/editorhost.h"
#include "platform/windowhost.h"

class QRect;

namespace zarn {

// What the Find and Replace dialogs need of the main window.
class SearchHost : public EditorHost, public WindowHost {
public:
    // The editor takes the keyboard focus.
    virtual void focusEditor() = 0;
    // Shows the selection: the editor scrolls it into view.
    virtual void showSelection() = 0;
    // Scrolls the editor so the selection lies clear of `cover`, a window
    // over the editor in global coordinates, where the view has room.
    virtual void keepSelectionClearOf(const QRect& cover) = 0;
    // Edit > Find Next (F3): enabled while the Find dialog is open.
    virtual void setFindNextEnabled(bool on) = 0;
};

} // namespace zarn
