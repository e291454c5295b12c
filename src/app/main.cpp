#include "app/frmmain.h"
#include "document/filestore.h"
#include "platform/prompter.h"
#include "platform/qtprompter.h"
#include "settings/settingslocation.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <cstdio>
#include <cstring>

// Outside any namespace: the macro declares the resource's initialiser.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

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

void setWindowIcon()
{
    initIconResources();
    // Without the SVG plugin the platform's default icon beats a blank one.
    if (QImageReader::supportedImageFormats().contains("svg"))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zarn-edit.svg")));
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before any display is needed, so it works over SSH and in scripts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Zarn Edit " ZARN_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn Edit"));
    QApplication::setApplicationVersion(QStringLiteral(ZARN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zarn-edit"));
    setWindowIcon();
    zarn::QtPrompter prompter;
    zarn::setPrompter(&prompter);

    zarn::StartupOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    options.arguments = app.arguments().mid(1);
    options.recovery = true;
    QString settingsError;
    options.settingsFile = zarn::settingslocation::settingsFilePath(options.programDir, &settingsError);
    const QString undecodable = takeUndecodableFile(argc, argv, &options.arguments);
    zarn::frmMain window(options);
    prompter.setParent(&window);
    window.show();
    if (!settingsError.isEmpty())
        zarn::MsgBox(zarn::failureMessage(QStringLiteral("Unable to create the settings file"),
                         options.settingsFile, settingsError),
            zarn::MsgStyle::Ok, QStringLiteral("eep!"));
    if (!undecodable.isEmpty())
        zarn::MsgBox(zarn::failureMessage(QStringLiteral("Unable to open the file"), undecodable,
                         QStringLiteral("file name is not valid UTF-8")),
            zarn::MsgStyle::Ok, QStringLiteral("eep!"));
    const int rc = app.exec();
    zarn::setPrompter(nullptr);
    return rc;
}
