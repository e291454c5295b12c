#pragma once

#include <QByteArray>
#include <QString>

// The tool's files and streams. "-" names standard input as a FILE and
// standard output as an OUT.
namespace zarn::cli {

// Exit statuses of every command.
enum class ExitStatus { Ok = 0, Findings = 1, Error = 2 };

// How a FILE is named in messages.
QString displayName(const QString& file);

bool readInput(const QString& file, QByteArray* bytes, QString* error);
// Files are replaced atomically; standard output gets the bytes in one write.
bool writeOutput(const QString& out, const QByteArray& bytes, QString* error);

void printOut(const QString& text);
void printErr(const QString& text);
// "zarn: WHAT: REASON" on standard error.
void reportError(const QString& what, const QString& reason);

} // namespace zarn::cli
