#include "app/frmmain.h"
#include "document/filestore.h"
#include "platform/prompter.h"
#include "platform/qtprompter.h"

#include <QApplication>

namespace {

// A file named in bytes that are not UTF-8 cannot be reached through a
// QString: its argument is emptied and the name kept to be reported once
// the window is up. QApplication has taken its own options out of argv.
QString takeUndecodableFile(int argc, char** argv, QStringList* arguments)
{
    if (argc < 2 || arguments->isEmpty() || zarn::filestore::isUtf8Name(argv[1]))
        return {};
    arguments->first().clear();
    return QString::fromUtf8(argv[1]);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn Edit"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.5"));
    zarn::QtPrompter prompter;
    zarn::setPrompter(&prompter);

    zarn::StartupOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    options.arguments = app.arguments().mid(1);
    const QString undecodable = takeUndecodableFile(argc, argv, &options.arguments);
    zarn::frmMain window(options);
    prompter.setParent(&window);
    window.show();
    if (!undecodable.isEmpty())
        zarn::MsgBox(zarn::failureMessage(QStringLiteral("Unable to open the file"), undecodable,
                         QStringLiteral("file name is not valid UTF-8")),
            zarn::MsgStyle::Ok, QStringLiteral("eep!"));
    const int rc = app.exec();
    zarn::setPrompter(nullptr);
    return rc;
}
