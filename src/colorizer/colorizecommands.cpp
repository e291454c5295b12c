/*
 * Recolours a range of the editor's text and registers the colouring commands. ColorizeIt scans
 * the range into runs, sets all of it to the colour of slot 0, then lays each run's colour over
 * that while painting is paused. The registered commands hold the host by reference, so it has to
 * outlive them.
 */
#include "colorizecommands.h"

#include "colorizer/colorizerhost.h"
#include "colorizer/colorscan.h"
#include "colorizer/frmcolorpicker.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"

#include <QPointer>
#include <array>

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
    // A copy would switch painting back on when it is destroyed, while the first pause is still
    // running.
    PaintingPause(const PaintingPause&) = delete;
    PaintingPause& operator=(const PaintingPause&) = delete;

private:
    ColorizerHost& m_host;
};

void mnuOptionsColors_Click(ColorizerHost& host, QPointer<frmColorPicker>& picker)
{
    // The QPointer turns null when the dialog is destroyed, so a new one is made only then;
    // otherwise the same one opens again.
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

    std::array<ColorValue, 8> colors;
    for (int k = 0; k < 8; ++k)
        colors[size_t(k)] = host.colorSlot(k);
    const ColorRun reset = resetRun(text.size(), nStart, nLength);

    // No percentage equals -1, so the first one shows even when it is 0.
    int shown = -1;
    auto progress = [&](size_t index) {
        if (runs.size() < kProgressThreshold)
            return;
        // Run starts count from 0 and progressPercent counts from 1. With nStart 1 and nLength
        // 200000, a run at 49999 gives position 50000 and 25%.
        const int percent = progressPercent(runs[index].start + 1, nStart, nLength);
        if (percent == shown)
            return;
        shown = percent;
        host.showProgress(QStringLiteral("Colorizing... %1%").arg(percent));
    };
    host.select(nStart - 1, 0);
    {
        PaintingPause pause(host);
        {
            // Fed run by run: no second list of every run is held.
            ScriptDocument::ColorPass pass(host.document());
            // Goes first, because the runs leave gaps and the text in them has to end in the slot
            // 0 colour.
            pass.add(reset.start, reset.length, colors[0]);
            for (size_t i = 0; i < runs.size(); ++i) {
                const ColorRun& r = runs[i];
                // The test on i + 1 keeps progress from reading past the last run.
                if (pass.add(r.start, r.length, colors[size_t(r.slot)]) && i + 1 < runs.size())
                    progress(i + 1);
            }
        }
        // The pass has ended with its block by now, while painting stays off until the caret is
        // back at the start of the range.
        host.showProgress(QString());
        host.select(nStart - 1, 0);
    }
    host.markChanged();
}

void installColorizerCommands(CommandRegistry& registry, ColorizerHost& host)
{
    registry.registerCommand(
        QStringLiteral("mnuColorize"), [&host] { ColorizeIt(host, 1, host.document().length()); });
    // nLength is one less than the positions covered: 5 characters selected at offset 10 give
    // nStart 11 and nLength 4, positions 11 to 15. An empty selection gives -1, and ColorizeIt
    // returns.
    registry.registerCommand(QStringLiteral("mnuColorizeSelection"),
        [&host] { ColorizeIt(host, host.selStart() + 1, host.selLength() - 1); });
    // Shared ownership keeps the pointer alive after this function returns, and copies of the
    // lambda see the same dialog.
    auto picker = std::make_shared<QPointer<frmColorPicker>>();
    registry.registerCommand(
        QStringLiteral("mnuOptionsColors"), [&host, picker] { mnuOptionsColors_Click(host, *picker); });
}

} // namespace zarn
