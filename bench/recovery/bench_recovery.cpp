// A recovery copy of a 10 MB coloured script. The window's thread takes the
// snapshot (timed in alternation with plain copies of the same bytes, its
// bound); the worker serialises and writes it (timed beside a write of as
// many bytes). The memory the font run list adds is a counter.
#include "app/recoverycopy.h"
#include "app/recoverystore.h"
#include "colorizer/colorscan.h"
#include "common/interleave.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "document/filestore.h"
#include "document/scriptdocument.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kSize = 10 << 20;
constexpr int kRounds = 15;

enum Fonts { OneFont, BoldCommands };

// The runs Colorize All lays over the CR LF text, one grey per slot.
std::vector<zarn::ColorSpan> tokenRuns(const QString& text)
{
    using namespace zarn::colorizer;
    const int length = int(text.size());
    std::vector<zarn::ColorSpan> spans;
    auto add = [&](const ColorRun& r) {
        spans.push_back({ r.start, r.length, zarn::ColorValue(int(r.slot) * 0x202020) });
    };
    add(resetRun(length, 1, length));
    for (const auto& r : scan(text, 1, length, u"/"))
        add(r);
    return spans;
}

// The coloured 10 MB script; with BoldCommands, every line that begins with
// a command is bold up to its first space, so fonts change thousands of
// times (a text of one font is the common case).
zarn::ScriptDocument& document(Fonts fonts)
{
    static std::unique_ptr<zarn::ScriptDocument> docs[2];
    auto& d = docs[fonts];
    if (!d) {
        d = std::make_unique<zarn::ScriptDocument>();
        const QString& text = zarnbench::script(kSize);
        d->setText(text);
        d->applyColorRuns(tokenRuns(text));
        if (fonts == BoldCommands) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            for (qsizetype at = 0; at >= 0 && at < text.size(); at = text.indexOf(u'\n', at) + 1)
                if (text[at] == u'/')
                    d->mergeFormat(int(at), int(text.indexOf(u' ', at) - at), bold);
        }
        // An edit near the middle leaves the gap buffers split, as typing does.
        d->replace(d->length() / 2, 0, QStringLiteral("x"));
    }
    return *d;
}

enum Memory { Heap, Cold, Prepared };

// recoverySnapshot() against the bound: copies of its text (two bytes a
// character) and colour indices (the layer's own width) into memory of the
// same kind. Heap: new
// buffers from memory the allocator has kept. Cold: what was freed went back
// to the system, so every page is new to the process. Prepared: that, but
// the snapshot fills the spare the store's worker made ready at the first
// edit (or kept from the copy before), as the keeper has it.
void BM_SnapshotOnWindowThread10MB(benchmark::State& state)
{
    zarn::ScriptDocument& d = document(Fonts(state.range(0)));
    const Memory memory = Memory(state.range(1));
    const size_t units = size_t(d.rawView().size());
    std::vector<char16_t> text(units);
    const size_t colorBytes = units * size_t(d.colors().indexBytes());
    std::vector<char> colors(colorBytes);
    std::optional<zarn::DocumentSnapshot> snapshot;
    zarn::DocumentSnapshot spare;
    std::unique_ptr<char16_t[]> textCopy;
    std::unique_ptr<char[]> colorCopy;
    zarn::RecoveryStore store(QDir::tempPath() + QStringLiteral("/zarn-bench-unused"));
    auto fresh = [&] {
        textCopy.reset(new char16_t[units]);
        colorCopy.reset(new char[colorBytes]);
    };
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            kRounds, [&] { snapshot = d.recoverySnapshot(std::move(spare)); },
            [&] {
                if (memory != Prepared)
                    fresh();
                std::memcpy(textCopy.get(), text.data(), units * sizeof(char16_t));
                std::memcpy(colorCopy.get(), colors.data(), colorBytes);
            },
            [&](bool) {
                // Freed untimed: the worker drops or keeps the snapshot, not
                // the window.
                snapshot.reset();
                if (memory != Prepared) {
                    textCopy.reset();
                    colorCopy.reset();
                } else if (!textCopy) {
                    fresh();
                }
                if (memory != Heap)
                    malloc_trim(0);
                if (memory == Prepared) {
                    store.prepareSpare(d.length());
                    store.waitForIdle();
                    spare = store.takeSpare();
                }
            });
    });
    state.counters["format_runs"] = double(d.formatRuns().runCount());
    state.counters["index_bytes"] = d.colors().indexBytes();
}
BENCHMARK(BM_SnapshotOnWindowThread10MB)
    ->ArgsProduct({ { OneFont, BoldCommands }, { Heap, Cold, Prepared } })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The worker's whole job, as the store does it: serialise the copy and
// stream it to its file through the atomic writer, against an atomic write
// of as many bytes. The serialising alone (to a sink that drops the pieces)
// and the largest piece the worker holds are counters.
void BM_WorkerWrite10MB(benchmark::State& state)
{
    zarn::ScriptDocument& d = document(Fonts(state.range(0)));
    QTemporaryDir dir;
    zarn::RecoveryStore store(QDir(dir.path()).filePath(QStringLiteral("recovery")));
    const QString plain = QDir(dir.path()).filePath(QStringLiteral("plain.bin"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    zarn::DocumentSnapshot first = d.recoverySnapshot();
    const QByteArray same(zarn::recoverycopy::write(first, {}, now)->size(), 'x');
    std::optional<zarn::DocumentSnapshot> snapshot;
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            kRounds / 3,
            [&] {
                store.schedule(std::move(*snapshot), QStringLiteral("/s.rtf"));
                store.waitForIdle();
            },
            [&] { zarn::filestore::writeFileAtomically(plain, same, nullptr); },
            [&](bool) {
                snapshot = d.recoverySnapshot();
                store.takeSpare(); // freed untimed
            });
    });
    std::vector<double> serialiseMs;
    qsizetype largest = 0;
    for (int i = 0; i < 3; ++i) {
        zarn::DocumentSnapshot s = d.recoverySnapshot();
        const auto t0 = std::chrono::steady_clock::now();
        zarn::recoverycopy::stream(s, QStringLiteral("/s.rtf"), now, [&](QByteArrayView piece) {
            largest = std::max(largest, piece.size());
            return true;
        });
        serialiseMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["serialise_ms"] = zarnbench::median(serialiseMs);
    state.counters["copy_MB"] = double(same.size()) / (1 << 20);
    state.counters["largest_piece_MB"] = double(largest) / (1 << 20);
}
BENCHMARK(BM_WorkerWrite10MB)
    ->Arg(OneFont)
    ->Arg(BoldCommands)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the font run list holds at 10 MB, beside what the colour layer holds.
void BM_FormatRunsMemory10MB(benchmark::State& state)
{
    zarn::ScriptDocument& d = document(Fonts(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.formatRuns().memoryBytes());
    state.counters["runs"] = double(d.formatRuns().runCount());
    state.counters["run_list_bytes"] = double(d.formatRuns().memoryBytes());
    state.counters["colour_layer_bytes"] = double(d.colors().memoryBytes());
}
BENCHMARK(BM_FormatRunsMemory10MB)->Arg(OneFont)->Arg(BoldCommands)->Iterations(1);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QGuiApplication)
