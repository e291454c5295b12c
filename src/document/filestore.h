#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace zarn::filestore {

// Whole-file read. On failure returns false and a reason a user can read
// ("not found", "permission denied", "is a directory", ...); *out is then
// left as it was.
bool readFile(const QString& path, QByteArray* out, QString* error);

// Writes beside the target, flushes and renames over it (QSaveFile), so the
// old file stays whole on any failure and no temporary file is left. Keeps
// the file's mode and owner; through a symbolic link it replaces the link's
// target and the link stays. Writes in place only when the folder takes no
// new file but the file is writable (then a failure puts the old bytes back
// when it can). Reasons are lower-case phrases such as "permission denied",
// "is a directory", "no space left on device".
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error);

// Test seam: when set, called once per write with the path as given; a
// non-empty result fails the write with that reason at the last moment:
// after the data went to the temporary file and before it replaces the
// target (before anything is written when writing in place). An empty
// function removes the seam.
using WriteFault = std::function<QString(const QString& path)>;
void setWriteFaultForTesting(WriteFault fault);

} // namespace zarn::filestore
