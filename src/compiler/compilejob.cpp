/*
 * Turns editor text and a path into a job that holds either a refusal or the bytes to write,
 * without touching the disk.
 */
#include "compilejob.h"

namespace zarn::compiler {

QString noPathMessage()
{
    return QStringLiteral("The current document you're working on has no\r\n"
                          "Path\\filename. I will only compile files with a known path.\r\n"
                          "Either save your document, or open an existing file.\r\n"
                          "Aborting....");
}

QString compiledMessage(const QString& outputPath)
{
    return QStringLiteral("Compiled Version Saved As:\r\n\r\n") + outputPath;
}

CompileJob prepareCompile(
    QStringView editorText, const QString& activeFileName, const CompileOptions& options)
{
    CompileJob job;
    // Both refusals return before the path and bytes are set, so a refused job leaves them empty.
    if (editorText.isEmpty()) {
        job.refusal = kEmptyTextMessage;
        return job;
    }
    if (activeFileName.isEmpty()) {
        job.refusal = noPathMessage();
        return job;
    }
    // The suffix replaces no extension: "a.txt" becomes "a.txt.zarne".
    job.outputPath = activeFileName + kOutputSuffix;
    CompileResult result = CompileScript(editorText, options);
    job.bytes = encodeCompiled(result.text);
    job.diagnostics = std::move(result.diagnostics);
    return job;
}

} // namespace zarn::compiler
