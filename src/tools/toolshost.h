#pragma once

#include "platform/windowhost.h"

#include <QString>

namespace zarn {

// What the script tool windows need of the main window.
class ToolsHost : public WindowHost {
public:
    // Inserts `s` at the caret (before any selection, which is kept) in the
    // colour of slot `slot` (0-7).
    virtual void insertString(const QString& s, int slot) = 0;
    virtual void markChanged() = 0;
};

} // namespace zarn
