#pragma once

#include <QString>
#include <QStringList>

// Reading the command help file: a preamble, then entries each opened by a
// line starting "/#", named by the line after it and closed by a line
// starting "#/".
namespace zarn::helpfile {

// The text split at CR LF, lone CR and lone LF; a break at the very end
// adds no empty line. Lines keep their spaces.
QStringList lines(const QString& text);

// The name line of each entry, in file order, duplicates kept.
QStringList entryNames(const QStringList& lines);

// The preamble, then every entry called `name` (its name line and help), in
// file order, each line followed by CR LF.
QString helpText(const QStringList& lines, const QString& name);

// The picker slot an item belongs in: 6 notation (/~ /& /*), 1 command,
// 2 procedure, 3 variable, 4 separator or bracer, 0 anything else.
int slotOfItem(const QString& item);

} // namespace zarn::helpfile
