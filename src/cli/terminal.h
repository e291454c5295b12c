#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zarn::filestore {
class AtomicWriter;
}

// The tool's files and streams. "-" names standard input as a FILE and
// standard output as an OUT.
namespace zarn::cli {

// Exit statuses of every command.
enum class ExitStatus { Ok = 0, Findings = 1, Error = 2 };

// How a FILE is named in messages.
QString displayName(const QString& file);

// Names from the command line whose bytes were not UTF-8: they are refused
// with that reason instead of being looked up under a mangled name.
void setUndecodedNames(const QStringList& names);

// Files and standard input alike: at most 1 GiB, regular files only.
bool readInput(const QString& file, QByteArray* bytes, QString* error);
// readInput, then the editor's Text of what was read (readEditorText).
std::optional<QString> readScript(const QString& file, QString* error);
// Files are replaced atomically; standard output gets the bytes in one write.
bool writeOutput(const QString& out, const QByteArray& bytes, QString* error);

// True, and reported, when writing OUT would replace `input` (a FILE,
// standard input included) or the settings file read.
bool refusesOverwrite(const QString& out, const QString& input, const QString& settings);
// The same for many FILEs, checked before anything is written: `outputs[i]`
// is what `inputs[i]` writes, and no output may replace any input. Names
// match by canonical path or by device and inode.
bool refusesOverwrite(const QStringList& outputs, const QStringList& inputs, const QString& settings);

// A command's result written as it is made: to standard output, to a
// character device or a pipe as it comes, or to a regular file replaced
// only once all of it is written, and left alone on failure.
class Output {
public:
    explicit Output(const QString& out);
    ~Output();
    bool open(QString* error);
    bool write(QByteArrayView bytes, QString* error);
    bool finish(QString* error);

private:
    QString m_out;
    std::unique_ptr<filestore::AtomicWriter> m_file;
    int m_stream = -1; // a device or a pipe opened by name
};

// False when standard output did not take the text.
bool printOut(const QString& text);
void printErr(const QString& text);
// "zarn: WHAT: REASON" on standard error.
void reportError(const QString& what, const QString& reason);
// printOut, reporting a failure; false then.
bool printOutOrReport(const QString& text);

} // namespace zarn::cli
