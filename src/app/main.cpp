#include "app/frmmain.h"
#include "platform/qtprompter.h"

#include <QApplication>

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
    zarn::frmMain window(options);
    prompter.setParent(&window);
    window.show();
    const int rc = app.exec();
    zarn::setPrompter(nullptr);
    return rc;
}
