/*
 * Resolves names inside a scratch folder and reads or writes whole files as raw bytes, so line
 * ends stay exactly as given.
 */
#include "tempdir.h"

#include <QDir>
#include <QFile>

namespace zarntest {

TempDir::TempDir() = default;

QString TempDir::file(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString p = file(name);
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QByteArray TempDir::read(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString testData(const QString& relative)
{
    return QStringLiteral(ZARN_TEST_DATA "/") + relative;
}

ProgramDir::ProgramDir()
{
    // Help must exist before write() can put a file in it.
    QDir(path()).mkpath(QStringLiteral("Help"));
    write(QStringLiteral("Help/00CPhelp.txt"), "x\r\n");
}

} // namespace zarntest
