#include "compilecommand.h"

#include "app/frmmain.h"
#include "compiler/compilejob.h"
#include "document/filestore.h"
#include "platform/prompter.h"
#include "platform/rtfmain.h"

#include <QMenu>

namespace zarn {

void CompileScript(frmMain& main)
{
    using namespace compiler;
    const CompileOptions options { main.isChecked(QStringLiteral("mnuCompileAddNotes")),
        main.isChecked(QStringLiteral("mnuCompileLineFeeds")) };
    const CompileJob job = prepareCompile(main.rtf()->text(), main.sActiveFileName, options);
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

void installCompilerCommands(frmMain& main)
{
    QMenu* tools = main.menu(QStringLiteral("mnuTools"));
    tools->addSeparator();
    main.addToggleItem(tools, QStringLiteral("mnuCompileAddNotes"),
        QStringLiteral("Add Notes to Compiled Output"), {}, true);
    main.addToggleItem(
        tools, QStringLiteral("mnuCompileLineFeeds"), QStringLiteral("Add Cr/Lf Between Commands"), {}, true);
    main.addMenuItem(tools, QStringLiteral("mnuCompile"), QStringLiteral("Compile \"ZarnSC\" style Script"),
        {}, [&main] { CompileScript(main); });
    tools->addSeparator();
}

} // namespace zarn
