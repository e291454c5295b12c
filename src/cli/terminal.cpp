/*
 * Moves bytes and messages between the commands and the system: input from a descriptor or a file,
 * output to standard output or through an AtomicWriter. readInput and Output::open look a file
 * name up in the list of undecoded names first, so setUndecodedNames has to run before them.
 * Output is used in the order open, write, finish, and writeOutput chains the three, stopping at
 * the first failure. Reading and writing hand a failure's reason back in `error`, while
 * refusesOverwrite and printOutOrReport print it themselves.
 */
#include "terminal.h"

#include "cli/scriptreader.h"
#include "document/filestore.h"

#include <QFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn::cli {

namespace {

constexpr QStringView kStreamName = u"-";

QStringList& undecodedNames()
{
    static QStringList names;
    return names;
}

bool nameIsUsable(const QString& file, QString* error)
{
    if (!undecodedNames().contains(file))
        return true;
    *error = QStringLiteral("file name is not valid UTF-8");
    return false;
}

QString streamFailure()
{
    return QStringLiteral("cannot write to standard output");
}

// True may only mean that the bytes reach the stream's buffer; flushStream settles whether they
// got out. No bytes count as success, since 0 written equals 0 asked.
bool writeStream(std::FILE* stream, QByteArrayView bytes)
{
    return std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
}

bool flushStream(std::FILE* stream)
{
    // The stream's error flag stays set, so a write that failed earlier is caught even when this
    // flush succeeds.
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

// Standard input compares by what it is open on: "- < a.txt" reads a.txt.
bool sameFile(const QString& input, const QString& out)
{
    if (input != kStreamName)
        return filestore::isSameFile(input, out);
    // Device and inode together identify a file. When either call fails, as for an OUT that does
    // not exist yet, the answer is false and nothing is refused.
    struct stat in { };
    struct stat st { };
    return ::fstat(STDIN_FILENO, &in) == 0 && ::stat(QFile::encodeName(out).constData(), &st) == 0
        && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
}

} // namespace

QString displayName(const QString& file)
{
    return file == kStreamName ? QStringLiteral("<stdin>") : file;
}

void setUndecodedNames(const QStringList& names)
{
    undecodedNames() = names;
}

bool readInput(const QString& file, QByteArray* bytes, QString* error)
{
    if (file == kStreamName)
        return filestore::readDescriptor(STDIN_FILENO, bytes, error);
    return nameIsUsable(file, error) && filestore::readFile(file, bytes, error);
}

std::optional<QString> readScript(const QString& file, QString* error)
{
    QByteArray content;
    if (!readInput(file, &content, error))
        return std::nullopt;
    return readEditorText(std::move(content), error);
}

bool writeOutput(const QString& out, const QByteArray& bytes, QString* error)
{
    Output o(out);
    return o.open(error) && o.write(bytes, error) && o.finish(error);
}

bool refusesOverwrite(const QString& out, const QString& input, const QString& settings)
{
    if (out == kStreamName)
        return false;
    // The input is tested first, so an OUT that is both files is reported once, as the input.
    QString reason;
    if (sameFile(input, out))
        reason = QStringLiteral("output would replace the input file");
    else if (!settings.isEmpty() && settings != kStreamName && filestore::isSameFile(settings, out))
        reason = QStringLiteral("output would replace the settings file");
    if (reason.isEmpty())
        return false;
    reportError(out, reason);
    return true;
}

Output::Output(const QString& out)
    : m_out(out)
{
}

// Defined here because terminal.h only declares AtomicWriter, and unique_ptr needs the full type
// to delete it.
Output::~Output() = default;

bool Output::open(QString* error)
{
    if (m_out == kStreamName)
        return true;
    if (!nameIsUsable(m_out, error))
        return false;
    // A null m_file means standard output to write and finish, so open has to come before them for
    // a file.
    m_file = std::make_unique<filestore::AtomicWriter>(m_out);
    return m_file->open(error);
}

bool Output::write(QByteArrayView bytes, QString* error)
{
    if (m_file)
        return m_file->write(bytes, error);
    if (writeStream(stdout, bytes))
        return true;
    *error = streamFailure();
    return false;
}

bool Output::finish(QString* error)
{
    if (m_file)
        return m_file->commit(error);
    if (flushStream(stdout))
        return true;
    *error = streamFailure();
    return false;
}

bool printOut(const QString& text)
{
    return writeStream(stdout, text.toUtf8()) && flushStream(stdout);
}

void printErr(const QString& text)
{
    writeStream(stderr, text.toUtf8());
    flushStream(stderr);
}

void reportError(const QString& what, const QString& reason)
{
    // One arg call with both values fills the places in a single pass, so a "%2" inside a file
    // name stays as it is.
    printErr(QStringLiteral("zarn: %1: %2\n").arg(what, reason));
}

bool printOutOrReport(const QString& text)
{
    if (printOut(text))
        return true;
    reportError(kStreamName.toString(), streamFailure());
    return false;
}

} // namespace zarn::cli
