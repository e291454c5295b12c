// The font runs of a script whose every line has its command in bold:
// typing in the middle of 280k runs, and Replace All's edits over 480k, each
// timed in alternation with a baseline in the same run. The previous design,
// a flat array whose every edit shifted the starts after it, is kept here as
// a comparison.
#include "common/interleave.h"
#include "document/formatruns.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using zarn::FormatRuns;
using zarn::RichFormat;
using zarn::RunEdit;

namespace {

// "/action" in bold, then " {x} {say hi}" and the break: 21 characters, 2 runs.
constexpr int kCommand = 7;
constexpr int kRest = 14;
constexpr int kLine = kCommand + kRest;
constexpr int kHi = kLine - 4; // "hi" of a line, from its start

RichFormat bold()
{
    RichFormat f;
    f.bold = true;
    return f;
}

FormatRuns script(int lines)
{
    FormatRuns runs;
    for (int i = 0; i < lines; ++i) {
        runs.append(kCommand, bold());
        runs.append(kRest, {});
    }
    return runs;
}

// The previous design: each edit shifts the start of every run after it.
class ShiftedRuns {
public:
    explicit ShiftedRuns(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            m_runs.push_back({ i * kLine, 1 });
            m_runs.push_back({ i * kLine + kCommand, 0 });
        }
        m_size = lines * kLine;
    }

    int runCount() const { return int(m_runs.size()); }

    void replace(int position, int removed, int added, quint32 format)
    {
        const int end = position + removed;
        const size_t a
            = size_t(std::lower_bound(m_runs.begin(), m_runs.end(), position, [](const Entry& e, int p) {
                  return e.start < p;
              }) - m_runs.begin());
        const size_t b
            = size_t(std::upper_bound(m_runs.begin(), m_runs.end(), end, [](int p, const Entry& e) {
                  return p < e.start;
              }) - m_runs.begin());
        Entry middle[2];
        size_t count = 0;
        auto push = [&](int start, quint32 f) {
            const Entry* previous = count > 0 ? &middle[count - 1] : a > 0 ? &m_runs[a - 1] : nullptr;
            if (!previous || previous->format != f)
                middle[count++] = { start, f };
        };
        if (added > 0)
            push(position, format);
        if (end < m_size)
            push(position + added, m_runs[b - 1].format);
        const size_t old = b - a;
        const size_t common = std::min(old, count);
        std::copy_n(middle, common, m_runs.begin() + ptrdiff_t(a));
        if (count < old)
            m_runs.erase(m_runs.begin() + ptrdiff_t(a + common), m_runs.begin() + ptrdiff_t(b));
        else
            m_runs.insert(m_runs.begin() + ptrdiff_t(b), middle + common, middle + count);
        const int delta = added - removed;
        for (size_t i = a + count; i < m_runs.size(); ++i)
            m_runs[i].start += delta;
        m_size += delta;
    }

private:
    struct Entry {
        int start;
        quint32 format;
    };
    std::vector<Entry> m_runs;
    int m_size = 0;
};

// ---- typing ------------------------------------------------------------------

constexpr int kKeys = 64; // keystrokes per timed call

// Keystrokes from the middle on: each one character in the font of the one
// before it, then 200 on the caret goes back 150, as a typist corrects.
struct Typist {
    int caret;
    int typed = 0;
    template <typename Runs> void keys(Runs& runs)
    {
        for (int k = 0; k < kKeys; ++k) {
            runs.replace(caret, 0, 1, runs.formatAt(caret - 1));
            if (++typed % 200 == 0)
                caret -= 150;
            else
                ++caret;
        }
    }
};

// 64 keystrokes (formatAt of the character before + replace of 0 by 1) in
// the middle of 280k runs, against the same in a text of one run.
void BM_TypingIn280kRuns(benchmark::State& state)
{
    constexpr int kLines = 140'000;
    FormatRuns many = script(kLines);
    FormatRuns one;
    one.reset(kLines * kLine);
    Typist onMany { kLines / 2 * kLine + kHi };
    Typist onOne { kLines / 2 * kLine + kHi };
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            2000, [&] { onMany.keys(many); }, [&] { onOne.keys(one); }, [](bool) {}, kKeys);
    });
    state.counters["runs"] = many.runCount();
    state.SetLabel("us per keystroke; ours_us: 280k runs, baseline_us: 1 run");
}
BENCHMARK(BM_TypingIn280kRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The previous design's keystroke (replace of 0 by 1 in the font of the run
// there) in the middle of 280k runs, against ours.
void BM_TypingIn280kRunsShifted(benchmark::State& state)
{
    constexpr int kLines = 140'000;
    ShiftedRuns shifted(kLines);
    FormatRuns ours = script(kLines);
    int at = kLines / 2 * kLine + kHi;
    int typed = 0;
    auto shiftedKeys = [&] {
        for (int k = 0; k < kKeys; ++k) {
            shifted.replace(at, 0, 1, 0);
            at += ++typed % 200 == 0 ? -150 : 1;
        }
    };
    Typist typist { kLines / 2 * kLine + kHi };
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            200, [&] { typist.keys(ours); }, shiftedKeys, [](bool) {}, kKeys);
    });
    state.counters["runs"] = shifted.runCount();
    state.SetLabel("us per keystroke in 280k runs; ours_us: ours, baseline_us: previous design");
}
BENCHMARK(BM_TypingIn280kRunsShifted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- Replace All -----------------------------------------------------------------

// Every "hi" becomes "hello", in positions before the batch.
std::vector<RunEdit> hiToHello(int lines)
{
    std::vector<RunEdit> edits;
    edits.reserve(size_t(lines));
    for (int i = 0; i < lines; ++i)
        edits.push_back({ i * kLine + kHi, 2, 5, {} });
    return edits;
}

// replaceAll() of 240k edits over 480k runs, against a copy of those runs
// (two flat copies: the bound of any pass over them). Untimed: restoring the
// runs before each call.
void BM_ReplaceAllBatch(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const FormatRuns original = script(lines);
    const std::vector<RunEdit> edits = hiToHello(lines);
    FormatRuns work;
    FormatRuns copy;
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            15, [&] { work.replaceAll(edits); },
            [&] {
                copy = original;
                benchmark::DoNotOptimize(copy.runCount());
            },
            [&](bool ours) {
                if (ours)
                    work = original;
                else
                    copy = FormatRuns();
            });
    });
    state.counters["runs"] = original.runCount();
    state.counters["edits"] = double(edits.size());
    state.SetLabel("ours_us: replaceAll(), baseline_us: a copy of the runs");
}
BENCHMARK(BM_ReplaceAllBatch)->Arg(240'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same edits one replace() each, from the last, as a caller without the
// batch makes them, against replaceAll().
void BM_ReplaceAllOneByOne(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const FormatRuns original = script(lines);
    const std::vector<RunEdit> edits = hiToHello(lines);
    FormatRuns work;
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            15,
            [&] {
                for (auto it = edits.rbegin(); it != edits.rend(); ++it)
                    work.replace(it->position, it->removed, it->added, it->format);
            },
            [&] { work.replaceAll(edits); }, [&](bool) { work = original; });
    });
    state.counters["runs"] = original.runCount();
    state.SetLabel("ours_us: replace() per edit from the last, baseline_us: replaceAll()");
}
BENCHMARK(BM_ReplaceAllOneByOne)->Arg(240'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The previous design's per-edit loop at smaller counts, against
// replaceAll() on the same runs.
void BM_ReplaceAllShifted(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const FormatRuns original = script(lines);
    const std::vector<RunEdit> edits = hiToHello(lines);
    FormatRuns work;
    ShiftedRuns shifted(0);
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            3,
            [&] {
                for (auto it = edits.rbegin(); it != edits.rend(); ++it)
                    shifted.replace(it->position, it->removed, it->added, 0);
            },
            [&] { work.replaceAll(edits); },
            [&](bool previous) {
                if (previous)
                    shifted = ShiftedRuns(lines);
                else
                    work = original;
            });
    });
    state.counters["runs"] = original.runCount();
    state.SetLabel("ours_us: previous design, replace() per edit from the last; baseline_us: replaceAll()");
}
BENCHMARK(BM_ReplaceAllShifted)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- snapshots -----------------------------------------------------------------

// A copy of 480k runs with a gap in the middle, as the recovery snapshot
// takes it, into a used object; against a memcpy of as many 8-byte entries.
void BM_Copy480kRuns(benchmark::State& state)
{
    FormatRuns runs = script(240'000);
    Typist { 120'000 * kLine }.keys(runs); // a gap in the middle
    FormatRuns copy = runs;
    const size_t bytes = size_t(runs.runCount()) * 8;
    std::vector<char> from(bytes, 1), to(bytes);
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            50,
            [&] {
                copy = runs;
                benchmark::DoNotOptimize(copy.runCount());
            },
            [&] {
                std::memcpy(to.data(), from.data(), bytes);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            });
    });
    state.counters["runs"] = runs.runCount();
    state.SetLabel("ours_us: copy-assign into a used object, baseline_us: memcpy of runs x 8 bytes");
}
BENCHMARK(BM_Copy480kRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
