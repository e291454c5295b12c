#pragma once

#include <QByteArray>
#include <QString>

namespace zarn::cli {

// The editor's Text for a script file's content: rich text when it begins
// with "{\rtf", otherwise plain text; every line break becomes CR LF.
QString editorTextOf(const QByteArray& content);

} // namespace zarn::cli
