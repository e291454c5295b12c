#pragma once

#include "document/scriptdocument.h"

#include <QObject>
#include <QString>
#include <vector>

namespace zarntest {

// The raw text the document's latest edits revert to.
inline QString reverted(const zarn::ScriptDocument& d)
{
    QString raw = d.rawText();
    zarn::revertEdits(raw, d.lastEdits());
    return raw;
}

// The order of Change (C) and UserEdited (U), and for each Change the raw
// text its edits revert to.
struct ChangeRecorder {
    explicit ChangeRecorder(zarn::ScriptDocument& d)
    {
        QObject::connect(&d, &zarn::ScriptDocument::Change, &context, [this, &d] {
            log += QLatin1Char('C');
            before.push_back(reverted(d));
        });
        QObject::connect(
            &d, &zarn::ScriptDocument::UserEdited, &context, [this] { log += QLatin1Char('U'); });
    }
    void clear()
    {
        log.clear();
        before.clear();
    }
    QObject context; // the connections end with the recorder
    QString log;
    std::vector<QString> before;
};

} // namespace zarntest
