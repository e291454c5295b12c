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

// Over fewer positions than this the whole run takes a blink (a few
// milliseconds) and no progress shows.
constexpr int kProgressThreshold = 50000;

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
    if (nLength <= 0)
        return;
    using namespace colorizer;
    ScriptDocument& doc = host.document();
    std::array<ColorValue, 8> colors;
    for (int k = 0; k < 8; ++k)
        colors[size_t(k)] = host.colorSlot(k);
    const ColorRun reset = resetRun(doc.length(), nStart, nLength);
    const bool showsProgress = nLength >= kProgressThreshold;

    host.select(nStart - 1, 0);
    {
        PaintingPause pause(host);
        {
            // The runs go straight from the scan into the colours: no copy of
            // the text and no list of the runs. Progress is told between
            // chunks, at the start of the run after one.
            ScriptDocument::ColorPass pass(doc);
            const int resetFrom = doc.toPosition(reset.start, OffsetMap::Inside::Before);
            pass.addRaw(resetFrom,
                doc.toPosition(reset.start + reset.length, OffsetMap::Inside::After) - resetFrom, colors[0]);
            bool due = false;
            int shown = -1;
            scan(doc.rawPieces(), nStart, nLength, host.commandCharacter(),
                [&](const ColorRun& r, int rawStart, int rawLength) {
                    if (due) {
                        due = false;
                        const int percent = progressPercent(r.start + 1, nStart, nLength);
                        if (percent != shown) {
                            shown = percent;
                            host.showProgress(QStringLiteral("Colorizing... %1%").arg(percent));
                        }
                    }
                    due = pass.addRaw(rawStart, rawLength, colors[size_t(r.slot)]) && showsProgress;
                });
        }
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
