// The toolbar's own drawings: one per button, compiled in, shown on the
// buttons, and readable at toolbar sizes on light and dark toolbars.

#include "app/frmmain.h"
#include "app/menutable.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

QString iconPath(const QString& key)
{
    return QStringLiteral(":/icons/%1.svg").arg(key);
}

// Table entries with a null toolKey have no button and are left out, so the list's size is the
// number of buttons the toolbar must show.
QStringList toolKeys()
{
    QStringList keys;
    for (const MenuEntry& e : menuTable())
        if (e.toolKey)
            keys << QString::fromLatin1(e.toolKey);
    return keys;
}

QImage rendered(const QString& path, int size)
{
    // The size is set before read() so that the SVG is drawn at that size and not scaled
    // afterwards. A failed read gives a null image, which stays null through the conversion for
    // the caller to test.
    QImageReader reader(path);
    reader.setScaledSize(QSize(size, size));
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// How much of the square the drawing covers, and how much of it stands out
// from a light toolbar (dark ink) and from a dark one (light ink); a
// mid-tone counts for both.
struct Ink {
    double cover = 0;
    double dark = 0;
    double light = 0;
};

Ink inkOf(const QImage& image)
{
    int opaque = 0;
    int dark = 0;
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels less than half opaque count as toolbar: alpha 127 is skipped, 128 is ink.
            if (c.alpha() < 128)
                continue;
            ++opaque;
            const int luma = qGray(c.rgb());
            // Each comparison adds 0 or 1. A luma of 100 counts as dark only, 150 as light only,
            // and 120 as both.
            dark += luma < 140;
            light += luma > 110;
        }
    }
    // The area is a double so that the divisions keep their fractions. At 16 px it is 256, so a
    // cover above 0.3 takes at least 77 pixels. A null image would divide by zero; the caller
    // rules it out first.
    const double area = image.width() * image.height();
    return { opaque / area, dark / area, light / area };
}

bool svgReadable()
{
    return QImageReader::supportedImageFormats().contains("svg");
}

TEST(ToolbarIcons, EachKeyHasItsOwnReadableDrawing)
{
    ASSERT_TRUE(svgReadable()) << "the SVG image plugin (libqt6svg6) is missing";
    const QStringList keys = toolKeys();
    ASSERT_EQ(keys.size(), 10);
    QSet<QString> expectedFiles { QStringLiteral("zarn-edit.svg") };
    for (const QString& k : keys)
        expectedFiles << k + QStringLiteral(".svg");
    const QStringList compiledIn = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    // Comparing whole sets catches a drawing without a button as well as a button without a
    // drawing.
    EXPECT_EQ(QSet<QString>(compiledIn.begin(), compiledIn.end()), expectedFiles);

    QList<QImage> seen;
    for (const QString& key : keys + QStringList { QStringLiteral("zarn-edit") }) {
        SCOPED_TRACE(qPrintable(key));
        for (int size : { 16, 24 }) {
            const QImage image = rendered(iconPath(key), size);
            ASSERT_FALSE(image.isNull());
            const Ink ink = inkOf(image);
            EXPECT_GT(ink.cover, 0.3) << size << " px";
            EXPECT_GT(ink.dark, 0.1) << size << " px: lost on a light toolbar";
            EXPECT_GT(ink.light, 0.15) << size << " px: lost on a dark toolbar";
        }
        const QImage image = rendered(iconPath(key), 24);
        // Both images are 24 px in the same format, so equality compares the pixels alone.
        EXPECT_FALSE(seen.contains(image)) << "drawn like another button";
        seen << image;
    }
}

TEST(ToolbarIcons, EveryButtonShowsItsDrawing)
{
    const zarntest::ProgramDir dir;
    // The directory and the prompter are declared before the window, so they are destroyed after
    // it.
    ScriptedPrompter prompter;
    frmMain w(StartupOptions { dir.path(), {} });
    const QToolBar* bar = w.findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), toolKeys().size());
    for (const QAction* button : bar->actions()) {
        SCOPED_TRACE(qPrintable(button->objectName()));
        ASSERT_FALSE(button->icon().isNull());
        if (!svgReadable())
            continue; // the style's stand-in
        const QImage shown = button->icon().pixmap(24).toImage().convertToFormat(QImage::Format_ARGB32);
        // The button's object name is its key. Both sides go through QIcon::pixmap(), so screen
        // scaling affects them alike.
        EXPECT_EQ(shown,
            QIcon(iconPath(button->objectName()))
                .pixmap(24)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
