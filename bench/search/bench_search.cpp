// Replace All and Find Next on large scripts.
#include "common/interleave.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "document/textmatch.h"
#include "search/replacescan.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

// The replacements of a plan in the document's form.
std::vector<zarn::Replacement> toDocument(const std::vector<zarn::search::Replacement>& plan)
{
    std::vector<zarn::Replacement> out;
    out.reserve(plan.size());
    for (const auto& r : plan)
        out.push_back({ r.start, r.length, r.text });
    return out;
}

// A 1 MB script holding `matches` occurrences of a word no line has.
QString scriptWithMatches(int matches)
{
    QString text = zarnbench::script(kMB);
    const qsizetype step = text.size() / matches;
    for (int i = matches - 1; i >= 0; --i)
        text.insert(qsizetype(i) * step, QStringLiteral("Zorp"));
    return text;
}

// Replace All over 1 MB with 10,000 matches, plan and one edit, beside the
// per-position loop that re-reads the text after each replacement, run on a
// 64 KB slice (the whole of it would take minutes).
void BM_ReplaceAll1MB(benchmark::State& state)
{
    const QString text = scriptWithMatches(10000);
    const QString slice = text.left(64 * 1024);
    zarnbench::reportInterleaved(state, [&] {
        zarn::ScriptDocument doc;
        zarn::ScriptDocument small;
        return zarnbench::interleave(
            5,
            [&] {
                const QString now = doc.text();
                doc.replaceAll(toDocument(zarn::search::replaceAllPlan(now, u"zorp", u"Grak", true)));
            },
            [&] {
                // The literal loop: one replacement at a time, the text read
                // again at every position.
                const QString what = QStringLiteral("zorp");
                for (int s = 1; s + int(what.size()) - 1 <= small.length();) {
                    const QString now = small.text();
                    if (zarn::textmatch::matchesAt(now, s - 1, what, false)) {
                        small.replace(s - 1, int(what.size()), QStringLiteral("Grak"));
                        s += 4;
                    } else {
                        ++s;
                    }
                }
            },
            [&](bool ours) {
                if (ours)
                    doc.setText(text);
                else
                    small.setText(slice);
            });
    });
    state.counters["matches"] = 10000;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ReplaceAll1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lines `/action {...} {say hi}` of `lineLength` characters with CR LF, to
// about `bytes` in all; in `bold`, every command is bold: two font runs a line.
zarn::RichDocument actionLines(qsizetype bytes, int lineLength, bool bold)
{
    zarn::RichDocument doc;
    const QString head = QStringLiteral("/action");
    const QString pad(std::max(1, lineLength - 20), QLatin1Char('x'));
    const QString line = head + QStringLiteral(" {") + pad + QStringLiteral("} {say hi}\n");
    doc.text.reserve(bytes + line.size());
    zarn::RichFormat strong;
    strong.bold = true;
    while (doc.text.size() < bytes) {
        const int at = int(doc.text.size());
        doc.text += line;
        if (bold) {
            doc.runs.push_back({ at, int(head.size()), strong });
            doc.runs.push_back({ at + int(head.size()), int(line.size() - head.size()), {} });
        }
    }
    if (!bold)
        doc.runs.push_back({ 0, int(doc.text.size()), {} });
    return doc;
}

// Replace All of every "hi" by "hello" (the plan and the one batch edit) on
// rich text whose every command is bold, beside the same text in one font.
// Arguments: megabytes, line length (10,000 matches at 1 MB; 240,000 at 5 MB).
void BM_ReplaceAllManyFontRuns(benchmark::State& state)
{
    const qsizetype bytes = state.range(0) * kMB;
    const int lineLength = int(state.range(1));
    const zarn::RichDocument bold = actionLines(bytes, lineLength, true);
    const zarn::RichDocument plain = actionLines(bytes, lineLength, false);
    zarn::ScriptDocument ours;
    zarn::ScriptDocument base;
    int matches = 0;
    int runs = 0;
    auto replace = [&](zarn::ScriptDocument& d) {
        const QString now = d.text();
        const auto plan = toDocument(zarn::search::replaceAllPlan(now, u"hi", u"hello", true));
        matches = int(plan.size());
        d.replaceAll(plan);
    };
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            state.range(0) > 1 ? 3 : 5, [&] { replace(ours); }, [&] { replace(base); },
            [&](bool isOurs) {
                if (isOurs) {
                    ours.setRichDocument(bold);
                    runs = ours.formatRuns().runCount();
                } else {
                    base.setRichDocument(plain);
                }
            });
    });
    state.counters["matches"] = matches;
    state.counters["font_runs"] = runs;
    state.counters["goal_ms"] = state.range(0) > 1 ? 1500 : 100;
}
BENCHMARK(BM_ReplaceAllManyFontRuns)
    ->Args({ 1, 105 })
    ->Args({ 5, 22 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Find Next through 10 MB: each search from just past the previous match,
// case ignored (the slower rule), over a word 40 per MB; and one search that
// runs to the end without a match.
void BM_FindNext10MB(benchmark::State& state)
{
    QString text = zarnbench::script(10 * kMB);
    const qsizetype step = text.size() / 400;
    for (int i = 399; i >= 0; --i)
        text.insert(qsizetype(i) * step, QStringLiteral("Zorp"));
    zarn::ScriptDocument doc;
    doc.setText(text);
    doc.text();
    std::vector<double> each;
    double missMs = 0;
    for (auto _ : state) {
        int at = 0;
        for (int found = doc.find(QStringLiteral("zorp"), at); found >= 0;
             found = doc.find(QStringLiteral("zorp"), at)) {
            at = found + 4;
            (void)found;
        }
        using Clock = std::chrono::steady_clock;
        at = 0;
        for (;;) {
            const auto t0 = Clock::now();
            const int found = doc.find(QStringLiteral("zorp"), at);
            each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (found < 0)
                break;
            at = found + 4;
        }
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(doc.find(QStringLiteral("no such word"), 0));
        missMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.SetIterationTime(zarnbench::median(each) / 1e3);
    }
    std::sort(each.begin(), each.end());
    state.counters["searches"] = double(each.size());
    state.counters["median_ms"] = zarnbench::median(each);
    state.counters["max_ms"] = each.empty() ? 0 : each.back();
    state.counters["whole_10MB_miss_ms"] = missMs;
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_FindNext10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QGuiApplication)
