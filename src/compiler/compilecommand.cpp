/*
 * Connects the menu's compile command to the compiler and reports the outcome in a message box.
 * mnuCompile_Click takes the text, path and options from the host, lets prepareCompile decide
 * whether to go on, and writes the resulting bytes. Refusal, write failure and success each end in
 * one box.
 */
#include "compilecommand.h"

#include "compiler/compilejob.h"
#include "compiler/compilerhost.h"
#include "document/filestore.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"

namespace zarn {

void mnuCompile_Click(const CompilerHost& host)
{
    using namespace compiler;
    const CompileOptions options { host.compileAddNotes(), host.compileLineFeeds() };
    const CompileJob job = prepareCompile(host.document().text(), host.activeFileName(), options);
    if (job.refused()) {
        MsgBox(job.refusal, MsgStyle::Ok, kRefusalTitle);
        return;
    }
    QString error;
    if (!filestore::writeFileAtomically(job.outputPath, job.bytes, &error)) {
        MsgBox(failureMessage(QStringLiteral("Unable to write the compiled script"), job.outputPath, error),
            MsgStyle::Ok, kRefusalTitle);
        return;
    }
    MsgBox(compiledMessage(job.outputPath), MsgStyle::Ok, kCompiledTitle);
}

void installCompilerCommands(CommandRegistry& registry, const CompilerHost& host)
{
    // The ticks are read when compiling; flipping one needs no command.
    registry.registerCommand(QStringLiteral("mnuCompileAddNotes"), {});
    registry.registerCommand(QStringLiteral("mnuCompileLineFeeds"), {});
    // The lambda keeps a reference, so the host has to outlive the registered command.
    registry.registerCommand(QStringLiteral("mnuCompile"), [&host] { mnuCompile_Click(host); });
}

} // namespace zarn
