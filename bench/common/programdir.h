#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zarnbench {

// A program folder with the help file, for a real main window.
struct ProgramDir {
    QTemporaryDir dir;
    ProgramDir()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Help"));
        QFile help(dir.filePath(QStringLiteral("Help/00CPhelp.txt")));
        help.open(QIODevice::WriteOnly);
    }
    QString path() const { return dir.path(); }
};

} // namespace zarnbench
