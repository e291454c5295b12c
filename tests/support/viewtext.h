#pragma once

#include "document/scriptdocument.h"

#include <QString>
#include <QTextDocument>

namespace zarntest {

// What the view's document holds, less the separators that only cut a long
// line into blocks: read through Qt, it must be the document's text.
inline QString viewText(const zarn::ScriptDocument& d)
{
    const QString view = d.textDocument()->toRawText();
    QString text;
    text.reserve(view.size());
    for (qsizetype i = 0; i < view.size(); ++i)
        if (!d.isSoftBreak(int(i)))
            text += view[i];
    return text;
}

} // namespace zarntest
