// What showing the structure costs: the partner highlight and the line
// numbers while typing in a large coloured script, and the partner scan of a
// bracer whose partner is far away.
#include "app/frmmain.h"
#include "bracers/partnerhighlight.h"
#include "bracers/partnerscan.h"
#include "common/barecolours.h"
#include "common/interleave.h"
#include "common/programdir.h"
#include "common/qtbenchmain.h"
#include "common/scriptfile.h"
#include "common/scriptgen.h"
#include "common/typing.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

using zarn::bracers::PartnerHighlight;
using zarnbench::median;
using zarnbench::p99;

// Each key of a typed pair timed on its own in a coloured 10 MB script, near
// the middle: arg 0 with no bracer beside the caret, arg 1 just before a "}",
// so that every key shows a pair. The window with the partner highlight and
// the line numbers on, the same window with both off, and a bare widget
// holding the same colours as character formats, in alternation. Median and
// 99th percentile of each, in microseconds.
void BM_KeyPressWithStructure10MB(benchmark::State& state)
{
    constexpr int kRounds = 4;
    constexpr int kPairs = 100;
    std::vector<double> on, off, bare;
    for (auto _ : state) {
        zarnbench::ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { zarnbench::scriptFile(10 * kMB) } });
        main.ColorizeIt(1, main.document().length());
        zarn::RichSurface& editor = main.editor();
        PartnerHighlight highlight(editor);
        highlight.setBackground(main.colorSlot(5));
        editor.setGutterColors(main.colorSlot(0), main.colorSlot(5));
        QPlainTextEdit base;
        zarnbench::colourBare(base, zarnbench::script(10 * kMB));
        zarnbench::showAtMiddle(editor, &main, QSize(800, 600));
        zarnbench::showAtMiddle(base, &base, editor.size());
        QTextCursor c = editor.textCursor();
        const QStringView raw = main.document().rawView();
        qsizetype at = c.position();
        const auto besideBracer = [&raw](qsizetype i) {
            return zarn::bracers::isBracer(raw[i - 1].unicode()) || zarn::bracers::isBracer(raw[i].unicode());
        };
        if (state.range(0) == 1)
            at = raw.indexOf(u'}', at);
        while (state.range(0) == 0 && besideBracer(at))
            ++at;
        c.setPosition(int(at));
        editor.setTextCursor(c);
        const auto show = [&](bool structure) {
            highlight.setEnabled(structure);
            editor.setLineNumbers(structure);
            zarnbench::focusOn(editor, &main);
        };
        for (int round = 0; round < kRounds; ++round) {
            show(true);
            for (int i = 0; i < kPairs; ++i)
                on.push_back(zarnbench::keyPairUs(editor));
            show(false);
            for (int i = 0; i < kPairs; ++i)
                off.push_back(zarnbench::keyPairUs(editor));
            zarnbench::focusOn(base, &base);
            for (int i = 0; i < kPairs; ++i)
                bare.push_back(zarnbench::keyPairUs(base));
        }
        state.SetIterationTime(median(on) / 1e6);
    }
    state.counters["on_us"] = median(on);
    state.counters["off_us"] = median(off);
    state.counters["bare_us"] = median(bare);
    state.counters["on_off_ratio"] = median(on) / median(off);
    state.counters["on_bare_ratio"] = median(on) / median(bare);
    state.counters["on_p99_us"] = p99(on);
    state.counters["off_p99_us"] = p99(off);
    state.counters["bare_p99_us"] = p99(bare);
    state.counters["p99_on_off_ratio"] = p99(on) / p99(off);
}
BENCHMARK(BM_KeyPressWithStructure10MB)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The caret put onto a "{" whose partner is a mebibyte of script away, shown
// and painted with the highlight on, beside the same move with it off. The
// scan alone is given beside a count of one character over the same text,
// the least any scan of it costs.
void BM_CaretOntoFarBracer(benchmark::State& state)
{
    const QString& body = zarnbench::script(kMB);
    zarn::ScriptDocument doc;
    zarn::RichSurface view(doc);
    doc.setText(QLatin1Char('{') + body + QLatin1Char('}') + body);
    const QStringView raw = doc.rawView();
    const int partner = zarn::bracers::scanPartner(raw, 0).partner;
    PartnerHighlight highlight(view);
    highlight.setBackground(zarn::colorValue(255, 255, 255));
    zarnbench::showAtMiddle(view, &view, QSize(800, 600));
    zarnbench::activate(view, &view);
    const auto moveOnto = [&] {
        view.setSelStart(0);
        QCoreApplication::processEvents();
    };
    double scanUs = 0;
    double boundUs = 0;
    zarnbench::reportInterleaved(state, [&] {
        const auto m = zarnbench::interleave(
            15,
            [&] {
                highlight.setEnabled(true);
                moveOnto();
            },
            [&] {
                highlight.setEnabled(false);
                moveOnto();
            },
            [&](bool) {
                view.setSelStart(3); // inside "/action": no bracer beside it
                QCoreApplication::processEvents();
            });
        const QStringView text = doc.rawView();
        const auto scan = zarnbench::interleave(
            31, [&] { benchmark::DoNotOptimize(zarn::bracers::scanPartner(text, 0)); },
            [&] { benchmark::DoNotOptimize(std::count(text.utf16(), text.utf16() + partner + 1, u'}')); });
        scanUs = scan.oursUs;
        boundUs = scan.baselineUs;
        return m;
    });
    state.counters["partner_at"] = partner;
    state.counters["scan_us"] = scanUs;
    state.counters["count_bound_us"] = boundUs;
}
BENCHMARK(BM_CaretOntoFarBracer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QApplication)
