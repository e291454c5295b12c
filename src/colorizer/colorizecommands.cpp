#include "colorizecommands.h"

#include "app/frmmain.h"
#include "colorizer/colorpickerhost.h"
#include "colorizer/colorscan.h"
#include "colorizer/frmcolorpicker.h"
#include "platform/rtfmain.h"
#include "platform/statusbar.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

namespace zarn {

namespace {

// Below this many runs the whole run takes a blink and no progress shows.
constexpr size_t kProgressThreshold = 20000;

// Lives as long as the main window (a child of it).
class PickerHost : public QObject, public ColorPickerHost {
public:
    explicit PickerHost(frmMain& main)
        : QObject(&main)
        , m_main(main)
    {
    }
    ColorValue colorSlot(int k) const override { return m_main.nColorArray[size_t(k)]; }
    QString commandCharacter() const override { return m_main.sCommandCharacter; }
    void SetColorArray(int n, ColorValue c) override { m_main.SetColorArray(n, c); }
    void StoreColors(const std::array<ColorValue, 8>& colors) override;

private:
    frmMain& m_main;
};

void PickerHost::StoreColors(const std::array<ColorValue, 8>& colors)
{
    m_main.storeColors(colors);
}

void mnuOptionsColors_Click(frmMain& main)
{
    auto* picker = main.findChild<frmColorPicker*>(QStringLiteral("frmColorPicker"));
    if (!picker) {
        auto* host = new PickerHost(main);
        picker = new frmColorPicker(*host, &main);
        picker->setObjectName(QStringLiteral("frmColorPicker"));
        main.registerToolWindow(QStringLiteral("frmColorPicker"), picker);
    }
    picker->open();
}

} // namespace

void ColorizeIt(frmMain& main, int nStart, int nLength)
{
    rtfMain& rtf = *main.rtf();
    const QString text = rtf.text();
    if (nLength <= 0)
        return;
    using namespace colorizer;
    const std::vector<ColorRun> runs = scan(text, nStart, nLength, main.sCommandCharacter);

    std::vector<ColorSpan> spans;
    spans.reserve(runs.size() + 1);
    const ColorRun reset = resetRun(text.size(), nStart, nLength);
    spans.push_back({ reset.start, reset.length, main.nColorArray[0] });
    for (const ColorRun& r : runs)
        spans.push_back({ r.start, r.length, main.nColorArray[size_t(r.slot)] });

    StatusBar& status = *main.statusBarPanels();
    int shown = -1;
    auto progress = [&](size_t index) {
        if (index == 0 || spans.size() < kProgressThreshold)
            return;
        const int percent = progressPercent(spans[index].start + 1, nStart, nLength);
        if (percent == shown)
            return;
        shown = percent;
        status.setPanelText(1, QStringLiteral("Colorizing... %1%").arg(percent));
        status.repaintPanel(1);
    };
    rtf.setSelStart(nStart - 1);
    rtf.setSurfaceVisible(false);
    rtf.applyColorRuns(spans, progress);
    status.setPanelText(1, QString());
    rtf.setSelStart(nStart - 1);
    rtf.setSurfaceVisible(true);
    main.markChanged();
}

void installColorizerCommands(frmMain& main)
{
    QMenu* edit = main.menu(QStringLiteral("mnuEdit"));
    edit->addSeparator();
    main.addMenuItem(edit, QStringLiteral("mnuColorize"), QStringLiteral("Colorize All"), {},
        [&main] { ColorizeIt(main, 1, main.rtf()->textLength()); });
    main.addMenuItem(edit, QStringLiteral("mnuColorizeSelection"), QStringLiteral("Colorize Selected Text"),
        {}, [&main] { ColorizeIt(main, main.rtf()->selStart() + 1, main.rtf()->selLength() - 1); });

    QAction* colors
        = main.addMenuItem(main.menu(QStringLiteral("mnuOptions")), QStringLiteral("mnuOptionsColors"),
            QStringLiteral("Colors"), {}, [&main] { mnuOptionsColors_Click(main); });
    main.placeBefore(colors, QStringLiteral("mnuWordWrap"));

    const QStyle* st = main.style();
    main.addToolButton(QStringLiteral("ColorizeAll"), QStringLiteral("Colorize"),
        st->standardIcon(QStyle::SP_BrowserReload),
        [&main] { main.action(QStringLiteral("mnuColorize"))->trigger(); });
    main.addToolButton(QStringLiteral("ColorizeSelected"), QStringLiteral("Colorize Selected Text"),
        st->standardIcon(QStyle::SP_ArrowRight),
        [&main] { main.action(QStringLiteral("mnuColorizeSelection"))->trigger(); });
}

} // namespace zarn
