#pragma once

#include "common/scriptgen.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zarnbench {

// The generated script of `size` as a plain-text file, written on first use
// and kept for the run.
inline QString scriptFile(qsizetype size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script%1.txt").arg(size));
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(script(size).toUtf8());
    }
    return path;
}

} // namespace zarnbench
