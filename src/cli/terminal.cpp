#include "terminal.h"

#include "document/filestore.h"

#include <QFile>
#include <cstdio>

namespace zarn::cli {

namespace {

constexpr QStringView kStreamName = u"-";

bool writeStream(std::FILE* stream, const QByteArray& bytes)
{
    const bool written
        = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

} // namespace

QString displayName(const QString& file)
{
    return file == kStreamName ? QStringLiteral("<stdin>") : file;
}

bool readInput(const QString& file, QByteArray* bytes, QString* error)
{
    if (file != kStreamName)
        return filestore::readFile(file, bytes, error);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    *bytes = in.readAll();
    return true;
}

bool writeOutput(const QString& out, const QByteArray& bytes, QString* error)
{
    if (out != kStreamName)
        return filestore::writeFileAtomically(out, bytes, error);
    if (writeStream(stdout, bytes))
        return true;
    *error = QStringLiteral("cannot write to standard output");
    return false;
}

void printOut(const QString& text)
{
    writeStream(stdout, text.toUtf8());
}

void printErr(const QString& text)
{
    writeStream(stderr, text.toUtf8());
}

void reportError(const QString& what, const QString& reason)
{
    printErr(QStringLiteral("zarn: %1: %2\n").arg(what, reason));
}

} // namespace zarn::cli
