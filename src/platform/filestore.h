#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace zarn::filestore {

// Whole-file read. On failure returns false and a reason a user can read
// ("not found", "permission denied", "is a directory", ...).
bool readFile(const QString& path, QByteArray* out, QString* error);

// Writes beside the target, flushes and renames over it (QSaveFile), so the
// old file stays whole on any failure and no temporary file is left. Keeps
// the file's permissions; through a symbolic link it replaces the target.
// Falls back to writing in place only when the folder is not writable but
// the file is.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error);

// Test seam: when set, called before each write; a non-empty result fails
// the write with that reason before anything touches the disk.
using WriteFault = std::function<QString(const QString& path)>;
void setWriteFaultForTesting(WriteFault fault);

} // namespace zarn::filestore
