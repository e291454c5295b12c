#pragma once

#include "common/scriptgen.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zarnbench {

// A file of the run's own folder, written as UTF-8 from `text()` on first use
// and kept for the run.
template <typename Text> QString runFile(const QString& name, Text&& text)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text().toUtf8());
    }
    return path;
}

// The generated script of `size` as a plain-text file.
inline QString scriptFile(qsizetype size)
{
    return runFile(QStringLiteral("script%1.txt").arg(size), [size] { return script(size); });
}

} // namespace zarnbench
