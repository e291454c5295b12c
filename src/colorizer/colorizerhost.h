#pragma once

#include "colorizer/colorpickerhost.h"
#include "document/editorhost.h"
#include "platform/windowhost.h"

namespace zarn {

// What the colouring commands and the colour dialog need of the main window.
class ColorizerHost : public EditorHost, public ColorPickerHost, public WindowHost {
public:
    // Status panel 1, repainted at once.
    virtual void showProgress(const QString& text) = 0;
    // False suspends painting of the editor without moving focus or caret.
    virtual void setPainting(bool on) = 0;
};

} // namespace zarn
