/*
 * Each Show call hands the current properties to the installed prompter as the dialog's starting
 * values, and copies the answer back only when the user accepts.
 */
#include "commondialog.h"

#include "prompter.h"

#include <QFileInfo>

namespace zarn {

bool CommonDialog::showFile(bool save)
{
    const auto answer = prompter().fileDialog({ save, Filter, FilterIndex, FileName });
    // An answer with an empty file name is handled like a cancel; FilterIndex too keeps its value
    // for the next dialog.
    if (!answer || answer->fileName.isEmpty()) {
        FileTitle.clear();
        return false;
    }
    FileName = answer->fileName;
    FileTitle = QFileInfo(FileName).fileName();
    FilterIndex = answer->filterIndex;
    return true;
}

bool CommonDialog::ShowOpen()
{
    return showFile(false);
}
bool CommonDialog::ShowSave()
{
    return showFile(true);
}

bool CommonDialog::ShowFont()
{
    const auto f = prompter().chooseFont({ FontName, FontSize, FontBold, FontItalic });
    if (!f)
        return false;
    FontName = f->name;
    FontSize = f->size;
    FontBold = f->bold;
    FontItalic = f->italic;
    return true;
}

bool CommonDialog::ShowColor()
{
    const auto c = prompter().chooseColor(Color);
    if (!c)
        return false;
    Color = *c;
    return true;
}

} // namespace zarn
