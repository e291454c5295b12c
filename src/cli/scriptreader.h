#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zarn::cli {

// The editor's Text for a script file's content: rich text when it begins
// with "{\rtf", otherwise plain text; every line break becomes CR LF.
// Nullopt with a reason for rich text that cannot be read whole. Takes the
// bytes by value and lets them go before the breaks are widened, so a large
// script costs its bytes and one text at most.
std::optional<QString> readEditorText(QByteArray content, QString* error);

// readEditorText's text; empty when it refuses the content.
QString editorTextOf(const QByteArray& content);

} // namespace zarn::cli
