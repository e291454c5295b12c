/*
 * Carries the tool's input, output and messages, treating "-" as a standard stream and other names
 * as files, devices or pipes. Reading checks the name against the list of undecodable ones, which
 * must be set beforehand, and then passes the bytes on for decoding. Writing goes through an
 * Output, used in the order open, write, finish; open picks the destination and the later calls
 * follow that choice. The overwrite check compares files both by identity and by canonical name,
 * and belongs before the first open.
 */
#include "terminal.h"

#include "cli/scriptreader.h"
#include "document/filestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

bool writeStream(std::FILE* stream, QByteArrayView bytes)
{
    // A short count is a failure; an empty piece succeeds, since both sides are 0.
    return std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
}

bool flushStream(std::FILE* stream)
{
    // The stream's error flag is sticky, so a failure in an earlier write is caught here even if
    // this flush succeeds.
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

// Two names for one file, such as hard links, give equal keys. The defaulted comparison supplies
// both the equality used in sameFile and the ordering std::map needs.
struct FileKey {
    dev_t dev;
    ino_t ino;
    auto operator<=>(const FileKey&) const = default;
};

// Standard input is keyed by what it is open on: "- < a.txt" reads a.txt.
std::optional<FileKey> keyOf(const QString& file)
{
    struct stat st { };
    // stat follows symbolic links, so a link gets its target's key.
    const bool ok = file == kStreamName ? ::fstat(STDIN_FILENO, &st) == 0
                                        : ::stat(QFile::encodeName(file).constData(), &st) == 0;
    if (!ok)
        return std::nullopt;
    return FileKey { st.st_dev, st.st_ino };
}

// A name that does not exist yet still names one place: its folder's
// canonical path and its own name.
QString canonicalName(const QString& file)
{
    const QFileInfo fi(file);
    if (fi.exists())
        return fi.canonicalFilePath();
    // With "link" pointing to /data, a new "link/b.txt" becomes "/data/b.txt". The canonical path
    // is empty if the folder does not exist, and the cleaned absolute path serves then.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : folder + u'/' + fi.fileName();
}

bool isSameName(const QString& a, const QString& b)
{
    // "-" is standard input on one side and standard output on the other, so equal names prove
    // nothing.
    if (a == kStreamName || b == kStreamName)
        return false;
    return canonicalName(a) == canonicalName(b);
}

bool sameFile(const QString& input, const QString& out)
{
    const std::optional<FileKey> in = keyOf(input);
    const std::optional<FileKey> o = keyOf(out);
    return (in && o && *in == *o) || isSameName(input, out);
}

// Written as the bytes come and never replaced: a temporary file cannot
// be renamed over a device or a pipe, and writing there destroys nothing.
bool isDeviceOrPipe(const QString& out)
{
    struct stat st { };
    // A name that cannot be looked up, such as a file yet to be created, gives false and is
    // treated as a regular file.
    return out != kStreamName && ::stat(QFile::encodeName(out).constData(), &st) == 0
        && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

QString reasonFor(int err)
{
    QString s = QString::fromLocal8Bit(std::strerror(err));
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    // write may take part of the bytes: if 4 of 10 go out, p moves on by 4 and 6 are left. An
    // interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero return sets no errno, so one is supplied for the caller to pass to reasonFor.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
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
    // Moved rather than copied, so that readEditorText can free the bytes early.
    return readEditorText(std::move(content), error);
}

bool writeOutput(const QString& out, const QByteArray& bytes, QString* error)
{
    Output o(out);
    // The chain stops at the first failure, so finish never commits a partly written file.
    return o.open(error) && o.write(bytes, error) && o.finish(error);
}

bool refusesOverwrite(const QString& out, const QString& input, const QString& settings)
{
    return refusesOverwrite(QStringList { out }, QStringList { input }, settings);
}

bool refusesOverwrite(const QStringList& outputs, const QStringList& inputs, const QString& settings)
{
    // Negative, so it cannot be mistaken for an index into inputs.
    constexpr int kSettingsFile = -1;
    // Keyed once, so that many FILEs cost one look-up each, not one a pair.
    std::map<FileKey, int> keys;
    QHash<QString, int> names;
    const auto note = [&](const QString& file, int index) {
        if (const std::optional<FileKey> k = keyOf(file))
            keys.emplace(*k, index);
        if (file != kStreamName)
            names.insert(canonicalName(file), index);
    };
    for (int i = 0; i < inputs.size(); ++i)
        note(inputs[i], i);
    if (!settings.isEmpty() && settings != kStreamName)
        note(settings, kSettingsFile);
    for (int i = 0; i < outputs.size(); ++i) {
        const QString& out = outputs[i];
        if (out == kStreamName || isDeviceOrPipe(out))
            continue;
        std::optional<int> hit;
        // Needs an input for each output. The output's own input is tried first, so that the
        // message can say so even if that file is listed twice.
        if (sameFile(inputs[i], out))
            hit = i;
        else if (const std::optional<FileKey> k = keyOf(out); k && keys.contains(*k))
            hit = keys.at(*k);
        else if (const auto name = names.constFind(canonicalName(out)); name != names.cend())
            hit = *name;
        if (!hit)
            continue;
        // If FILE 0 writes to FILE 1, hit is 1 while i is 0, and the last message is used, naming
        // FILE 0 as the source.
        if (*hit == kSettingsFile)
            reportError(out, QStringLiteral("output would replace the settings file"));
        else if (*hit == i)
            reportError(out, QStringLiteral("output would replace the input file"));
        else
            reportError(out,
                QStringLiteral("output of %1 would replace this input file; nothing was written")
                    .arg(displayName(inputs[i])));
        return true;
    }
    return false;
}

Output::Output(const QString& out)
    : m_out(out)
{
}

Output::~Output()
{
    // Still open here if finish was not reached; finish resets the descriptor to -1.
    if (m_stream >= 0)
        ::close(m_stream);
}

bool Output::open(QString* error)
{
    // Neither m_file nor m_stream is set, which write and finish take to mean standard output.
    if (m_out == kStreamName)
        return true;
    if (!nameIsUsable(m_out, error))
        return false;
    if (isDeviceOrPipe(m_out)) {
        // Without O_NOCTTY, opening a terminal device could make it the controlling terminal.
        // Opening a pipe waits until it has a reader.
        m_stream = ::open(QFile::encodeName(m_out).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_stream >= 0)
            return true;
        *error = reasonFor(errno);
        return false;
    }
    m_file = std::make_unique<filestore::AtomicWriter>(m_out);
    return m_file->open(error);
}

bool Output::write(QByteArrayView bytes, QString* error)
{
    if (m_file)
        return m_file->write(bytes, error);
    if (m_stream >= 0) {
        if (writeAll(m_stream, bytes))
            return true;
        *error = reasonFor(errno);
        return false;
    }
    if (writeStream(stdout, bytes))
        return true;
    *error = streamFailure();
    return false;
}

bool Output::finish(QString* error)
{
    if (m_file)
        return m_file->commit(error);
    if (m_stream >= 0) {
        // Cleared before closing, so the destructor cannot close the same number again after it
        // has been reused.
        const int fd = std::exchange(m_stream, -1);
        if (::close(fd) == 0 || errno == EINTR)
            return true;
        *error = reasonFor(errno);
        return false;
    }
    if (flushStream(stdout))
        return true;
    *error = streamFailure();
    return false;
}

bool printOut(const QString& text)
{
    // Flushed at once so that a failure shows in the result instead of being lost at exit.
    return writeStream(stdout, text.toUtf8()) && flushStream(stdout);
}

void printErr(const QString& text)
{
    // Results are ignored, as there is nowhere left to report a failure of standard error.
    writeStream(stderr, text.toUtf8());
    flushStream(stderr);
}

void reportError(const QString& what, const QString& reason)
{
    // Both values go into one arg call, so a "%2" inside a file name is not replaced by the
    // reason.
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
