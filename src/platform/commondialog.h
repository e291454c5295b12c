#pragma once

#include "document/colorvalue.h"

#include <QString>

namespace zarn {

// The open, save, font and colour dialogs. Properties are kept between uses,
// so each dialog starts from the last one's file name and filter.
class CommonDialog {
public:
    QString Filter; // "label|pattern|label|pattern"
    int FilterIndex = 1; // from 1
    QString FileName; // full path
    QString FileTitle; // the name alone; empty after a cancel
    bool CancelError = false;

    QString FontName;
    double FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    ColorValue Color = 0;

    // False when cancelled. A cancel always empties FileTitle and leaves
    // FileName as it was.
    bool ShowOpen();
    bool ShowSave();
    bool ShowFont(); // cancelled: the font properties stay
    bool ShowColor(); // cancelled: Color stays

private:
    bool showFile(bool save);
};

} // namespace zarn
