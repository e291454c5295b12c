#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QByteArray resource(const char* relative)
{
    QFile f(QStringLiteral(ZARN_SOURCE_DIR "/resources/") + QString::fromLatin1(relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
    return f.readAll();
}

// The program reads these with CR or CR LF as the line end; a checkout that
// turned them into LF files would silently break the settings and the picker.
TEST(ShippedResources, LinesEndWithCrLf)
{
    for (const char* name : { "Zarn_Edit.ini", "Help/Zarn_Edit_HELP.txt", "Help/00CPhelp.txt" }) {
        const QByteArray bytes = resource(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << name;
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n")) << name;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name;
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << name << " is not valid UTF-8";
    }
}

// Every entry: a "/#" header, a name line, help lines, a "#/" end.
TEST(ShippedResources, PickerHelpEntriesAreWellFormed)
{
    const QStringList lines = QString::fromUtf8(resource("Help/00CPhelp.txt")).split(QStringLiteral("\r\n"));
    QStringList names;
    bool inEntry = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("/#"))) {
            EXPECT_FALSE(inEntry) << "entry before line " << i + 1 << " has no end";
            ASSERT_LT(i + 1, lines.size());
            names << lines[++i];
            EXPECT_FALSE(
                names.last().startsWith(QLatin1String("/#")) || names.last().startsWith(QLatin1String("#/")))
                << "line " << i + 1;
            inEntry = true;
        } else if (line.startsWith(QLatin1String("#/"))) {
            EXPECT_TRUE(inEntry) << "end without entry at line " << i + 1;
            inEntry = false;
        }
    }
    EXPECT_FALSE(inEntry);
    for (const char* expected : { "/action", "/var", "@Len()" })
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;
}

} // namespace
