#include "colorizecommands.h"

#include "colorizer/colorizerhost.h"
#include "colorizer/colorscan.h"
#include "colorizer/frmcolorpicker.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"

#include <QPointer>

namespace zarn {

namespace {

// Below this many runs the whole run takes a blink and no progress shows.
constexpr size_t kProgressThreshold = 20000;

// Painting stays suspended for the whole run, whichever way it ends.
class PaintingPause {
public:
    explicit PaintingPause(ColorizerHost& host)
        : m_host(host)
    {
        m_host.setPainting(false);
    }
    ~PaintingPause() { m_host.setPainting(true); }
    PaintingPause(const PaintingPause&) = delete;
    PaintingPause& operator=(const PaintingPause&) = delete;

private:
    ColorizerHost& m_host;
};

void mnuOptionsColors_Click(ColorizerHost& host, QPointer<frmColorPicker>& picker)
{
    if (!picker) {
        picker = new frmColorPicker(host, host.mainWindow());
        picker->setObjectName(QStringLiteral("frmColorPicker"));
        host.registerToolWindow(QStringLiteral("frmColorPicker"), picker);
    }
    picker->openPicker();
}

} // namespace

void ColorizeIt(ColorizerHost& host, int nStart, int nLength)
{
    const QString text = host.document().text();
    if (nLength <= 0)
        return;
    using namespace colorizer;
    const std::vector<ColorRun> runs = scan(text, nStart, nLength, host.commandCharacter());

    std::vector<ColorSpan> spans;
    spans.reserve(runs.size() + 1);
    const ColorRun reset = resetRun(text.size(), nStart, nLength);
    spans.push_back({ reset.start, reset.length, host.colorSlot(0) });
    for (const ColorRun& r : runs)
        spans.push_back({ r.start, r.length, host.colorSlot(int(r.slot)) });

    int shown = -1;
    auto progress = [&](size_t index) {
        if (spans.size() < kProgressThreshold)
            return;
        const int percent = progressPercent(spans[index].start + 1, nStart, nLength);
        if (percent == shown)
            return;
        shown = percent;
        host.showProgress(QStringLiteral("Colorizing... %1%").arg(percent));
    };
    host.select(nStart - 1, 0);
    {
        PaintingPause pause(host);
        host.document().applyColorRuns(spans, progress);
        host.showProgress(QString());
        host.select(nStart - 1, 0);
    }
    host.markChanged();
}

void installColorizerCommands(CommandRegistry& registry, ColorizerHost& host)
{
    registry.registerCommand(
        QStringLiteral("mnuColorize"), [&host] { ColorizeIt(host, 1, host.document().length()); });
    registry.registerCommand(QStringLiteral("mnuColorizeSelection"),
        [&host] { ColorizeIt(host, host.selStart() + 1, host.selLength() - 1); });
    auto picker = std::make_shared<QPointer<frmColorPicker>>();
    registry.registerCommand(
        QStringLiteral("mnuOptionsColors"), [&host, picker] { mnuOptionsColors_Click(host, *picker); });
}

} // namespace zarn
