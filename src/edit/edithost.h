#pragma once

#include "document/editorhost.h"

namespace zarn {

class CommonDialog;
class RichSurface;

// What the Edit menu's clipboard, format and Go to Line commands and the
// bookmark need of the main window.
class EditHost : public EditorHost {
public:
    virtual RichSurface& surface() = 0;
    // The Font dialog; it keeps its values between uses.
    virtual CommonDialog& commonDialog() = 0;
    // Whether a font or attribute set on the text is a change to save: a
    // named plain-text document drops formats when it is saved.
    virtual bool keepsFormatting() const = 0;
    // The one bookmark, an offset of any size, kept across documents.
    virtual int bookmark() const = 0;
    virtual void setBookmark(int offset) = 0;
};

} // namespace zarn
