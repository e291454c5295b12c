#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The script compiler: one output line per command, notes turned into note
// commands or dropped, raw blocks passed through line by line. Pure; the
// window and the command-line tool write the result.
namespace zarn::compiler {

// The two option ticks of the Tools menu.
struct CompileOptions {
    bool addNotes = true; // a note outside a command becomes "/var {--NOTE--} {...}"
    bool addCrLf = true; // an empty line follows each closed command
};

// What a run left out that a user may not have meant to. Line numbers are
// 1-based, counted with the compiler's own line ends.
struct CompileDiagnostics {
    std::optional<int> unclosedCommandLine; // first line of a command still open at the end
    std::vector<int> droppedTextLines; // text lines outside any command or raw block

    bool empty() const { return !unclosedCommandLine && droppedTextLines.empty(); }
    bool operator==(const CompileDiagnostics&) const = default;
};

struct CompileResult {
    QString text; // every line ended by CR LF, then one more CR LF
    CompileDiagnostics diagnostics;
};

// Lines end at CR LF, a lone CR, U+2028 or U+2029; a lone LF is part of its
// line. Commands are recognised by the literal "/" only.
CompileResult CompileScript(QStringView text, const CompileOptions& options);

// Windows-1252 when every character fits, otherwise UTF-8 without a BOM.
QByteArray encodeCompiled(const QString& compiled);

} // namespace zarn::compiler
