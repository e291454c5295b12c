// Colour as you type and the problems check over a 10 MB script, each
// beside its baseline in the same run.
#include "bracers/bracerplaces.h"
#include "bracers/modbracermatcher.h"
#include "bracers/problems.h"
#include "colorizer/livecolors.h"
#include "colorizer/liverescan.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "common/typing.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zarn;

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

colorizer::LiveScheme scheme()
{
    colorizer::LiveScheme s;
    for (int k = 0; k < 8; ++k)
        s.colors[size_t(k)] = ColorValue(0x202020u * ColorValue(k + 1));
    s.commandCharacter = QStringLiteral("/");
    return s;
}

colorizer::LiveText textOf(const ScriptDocument& doc)
{
    return { doc.rawPieces(), [&doc](int p) { return doc.colors().colorAt(p); } };
}

void colorWhole(ScriptDocument& doc)
{
    ScriptDocument::ColorPass pass(doc);
    const auto text = textOf(doc);
    for (int from = 0; from < text.size();)
        from = colorizer::colorSlice(
            text, from, 1 << 20, scheme(), [&pass](int p, int n, ColorValue c) { pass.addRaw(p, n, c); });
}

struct Editor {
    ScriptDocument doc;
    std::unique_ptr<RichSurface> view;
    std::unique_ptr<LiveColors> live;
    Editor()
    {
        doc.setText(zarnbench::script(kScriptSize));
        colorWhole(doc);
        view = std::make_unique<RichSurface>(doc);
        live = std::make_unique<LiveColors>(doc,
            LiveColors::Host {
                [] { return scheme(); }, [] { return false; }, [] { return colorizer::RawRange {}; } });
        zarnbench::showAtMiddle(*view, view.get(), QSize(800, 600));
        zarnbench::focusOn(*view, view.get());
    }
};

// Shared by the benchmarks and left to the end of the process: a widget
// destroyed after the application has gone crashes at exit.
Editor& editor()
{
    static Editor* e = new Editor;
    return *e;
}

// One key and its Backspace in the middle of the coloured script, events
// processed; arg 0 with Colour As You Type off (the baseline), 1 on.
void BM_KeyPairInTheMiddle(benchmark::State& state)
{
    Editor& e = editor();
    e.live->setEnabled(state.range(0) == 1);
    zarnbench::activate(*e.view, e.view.get());
    std::vector<double> us;
    for (auto _ : state) {
        const double t = zarnbench::keyPairUs(*e.view);
        us.push_back(t);
        state.SetIterationTime(t / 1e6);
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = zarnbench::p99(us);
    e.live->setEnabled(false);
}
BENCHMARK(BM_KeyPairInTheMiddle)->Arg(0)->Arg(1)->UseManualTime()->Iterations(300);

// The rescan alone after the worst keys: a "/~" opening a note mid-line, and
// a "$" at a line start whose variable runs until a stop many lines on
// (lines of letters and breaks only). Baseline: the rescan of a plain key.
void BM_RescanAfterKey(benchmark::State& state)
{
    QString text = zarnbench::script(kScriptSize);
    const int mid = int(text.size() / 2);
    QString lines;
    for (int i = 0; i < 2000; ++i)
        lines += QStringLiteral("wordswordswords\r\n");
    text.insert(mid, lines);
    ScriptDocument doc;
    doc.setText(text);
    colorWhole(doc);
    const int at = doc.toPosition(mid);
    const QString key = state.range(0) == 0 ? QStringLiteral("x")
        : state.range(0) == 1               ? QStringLiteral("/~")
                                            : QStringLiteral("$");
    for (auto _ : state) {
        state.PauseTiming();
        doc.replace(mid, 0, key);
        state.ResumeTiming();
        {
            ScriptDocument::ColorPass pass(doc);
            colorizer::rescan(textOf(doc), at, at + int(key.size()), scheme(),
                [&pass](int p, int n, ColorValue c) { pass.addRaw(p, n, c); });
        }
        state.PauseTiming();
        doc.replace(mid, int(key.size()), QString());
        colorWhole(doc);
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "plain key (baseline)"
            : state.range(0) == 1      ? "/~ note"
                                       : "$ over 2000 lines");
}
BENCHMARK(BM_RescanAfterKey)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening a plain script: arg 0 the first screen (64 KB from the top) in
// colour, arg 1 every idle slice of the rest, arg 2 the baseline: setText alone.
void BM_PlainOpenColouring(benchmark::State& state)
{
    ScriptDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.setText(zarnbench::script(kScriptSize));
        state.ResumeTiming();
        if (state.range(0) == 2) {
            doc.newDocument();
            doc.setText(zarnbench::script(kScriptSize));
            continue;
        }
        ScriptDocument::ColorPass pass(doc);
        const auto text = textOf(doc);
        const colorizer::LiveSink sink = [&pass](int p, int n, ColorValue c) { pass.addRaw(p, n, c); };
        int from = colorizer::colorSlice(text, 0, 64 * 1024, scheme(), sink);
        if (state.range(0) == 1)
            while (from < text.size())
                from = colorizer::colorSlice(text, from, 32 * 1024, scheme(), sink);
    }
    state.SetLabel(state.range(0) == 0 ? "first screen"
            : state.range(0) == 1      ? "whole text"
                                       : "setText (baseline)");
}
BENCHMARK(BM_PlainOpenColouring)->Arg(2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The problems check after a pause, each after a key in the middle (so the
// text copy is stale and the gap stands there, as when the user typed):
// arg 0 the former check (the CR LF text, a copy with the notes blanked, the
// matcher, offsets to positions), arg 1 the check of the raw pieces as the
// window runs it, arg 2 the bound: counting the breaks of the same pieces.
void BM_ProblemsCheck(benchmark::State& state)
{
    ScriptDocument doc;
    const QString script = zarnbench::script(kScriptSize);
    doc.setText(QStringLiteral("{") + script);
    const int mid = int(script.size() / 2);
    bracers::Problems problems;
    qsizetype breaks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.replace(mid, 0, QStringLiteral("x"));
        doc.replace(mid, 1, QString());
        state.ResumeTiming();
        if (state.range(0) == 0) {
            const QString text = bracers::withoutNoteBracers(doc.text());
            std::vector<int> offsets;
            bracers::CheckResult counts;
            bracers::checkBracersEach(
                text,
                [&offsets](int offset) {
                    offsets.push_back(offset);
                    return true;
                },
                &counts);
            std::vector<int> positions;
            for (int offset : offsets)
                positions.push_back(doc.toPosition(offset));
            benchmark::DoNotOptimize(positions.data());
            state.counters["problems"] = double(positions.size());
        } else if (state.range(0) == 1) {
            const auto [front, back] = doc.rawPieces();
            problems.check(front, back);
        } else {
            const auto [front, back] = doc.rawPieces();
            breaks = front.count(QChar(0x2029)) + back.count(QChar(0x2029));
        }
    }
    benchmark::DoNotOptimize(breaks);
    state.SetLabel(state.range(0) == 0 ? "former check of 10 MB (copy, blank, match)"
            : state.range(0) == 1      ? "check of the raw pieces of 10 MB"
                                       : "count the breaks of 10 MB (bound)");
    if (state.range(0) == 1)
        state.counters["problems"] = double(problems.list().size());
}
BENCHMARK(BM_ProblemsCheck)->Arg(2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QApplication)
