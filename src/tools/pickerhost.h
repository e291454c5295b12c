#pragma once

#include "tools/toolshost.h"

#include <QFont>
#include <QString>

namespace zarn {

// What the command/procedure picker needs besides the other tool windows.
class PickerHost : public ToolsHost {
public:
    // The folder of the help files; empty when none was found at start.
    virtual QString helpDirPath() const = 0;
    // The editor's font as the document holds it at the caret.
    virtual QFont editorFont() const = 0;
};

} // namespace zarn
