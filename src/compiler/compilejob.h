#pragma once

#include "modcompiler.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// The compile command around the compiler, shared by the window and the
// command-line tool: the refusals, the output path and the bytes to write.
namespace zarn::compiler {

inline const QString kRefusalTitle = QStringLiteral("eep!");
inline const QString kEmptyTextMessage
    = QStringLiteral("It would be helpful if you had some text in the editor...");
// Four lines joined by CR LF.
QString noPathMessage();
inline const QString kCompiledTitle = QStringLiteral("Compiled!");
// "Compiled Version Saved As:", an empty line, then the path.
QString compiledMessage(const QString& outputPath);

inline const QString kOutputSuffix = QStringLiteral(".zarne");

struct CompileJob {
    QString refusal; // non-empty: show it titled kRefusalTitle and write nothing
    QString outputPath; // the document's whole path + ".zarne"
    QByteArray bytes; // write these once, atomically
    CompileDiagnostics diagnostics;

    bool refused() const { return !refusal.isEmpty(); }
};

// The empty-text refusal comes before the no-path one. `editorText` is the
// editor's Text (CR LF breaks); `activeFileName` is empty for a document never saved.
CompileJob prepareCompile(
    QStringView editorText, const QString& activeFileName, const CompileOptions& options);

} // namespace zarn::compiler
