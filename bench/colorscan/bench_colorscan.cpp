#include "colorizer/colorizecommands.h"
#include "colorizer/colorizerhost.h"
#include "colorizer/colorscan.h"
#include "common/interleave.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

const QString& script()
{
    return zarnbench::script(kScriptSize);
}

// Bytes are counted as script characters (the size of the file on disk).
void BM_ScanColorizeAll(benchmark::State& state)
{
    const QString& text = script();
    std::size_t runs = 0;
    for (auto _ : state) {
        auto result = zarn::colorizer::scan(text, 1, int(text.size()), u"/");
        runs = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["runs"] = double(runs);
}

// The same scan read through a raw text's two pieces (U+2029 breaks, cut in
// the middle) into a sink that only counts: no vector.
void BM_ScanRawPiecesIntoSink(benchmark::State& state)
{
    const QString& text = script();
    const QString raw = QString(text).replace(QLatin1String("\r\n"), QString(QChar::ParagraphSeparator));
    const zarn::colorizer::RawPieces pieces { QStringView(raw).left(raw.size() / 2),
        QStringView(raw).mid(raw.size() / 2) };
    std::size_t runs = 0;
    for (auto _ : state) {
        runs = 0;
        zarn::colorizer::scan(pieces, 1, int(text.size()), u"/",
            [&runs](const zarn::colorizer::ColorRun&, int, int) { ++runs; });
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["runs"] = double(runs);
}

// The bound: one pass over the same UTF-16 data that only counts carriage returns.
void BM_BoundCountCarriageReturns(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        const char16_t* p = QStringView(text).utf16();
        const char16_t* end = p + text.size();
        std::size_t lines = 0;
        for (; p != end; ++p)
            lines += *p == u'\r';
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Only what ColorizeIt asks of the main window.
class BenchHost : public zarn::ColorizerHost {
public:
    BenchHost()
    {
        for (int k = 0; k < 8; ++k)
            m_colors[size_t(k)] = zarn::colorValue(10 + k, 20 + k, 30 + k);
    }
    zarn::ScriptDocument doc;

    zarn::ScriptDocument& document() override { return doc; }
    int selStart() const override { return 0; }
    int selLength() const override { return 0; }
    void select(int, int) override { }
    void markChanged() override { }
    zarn::ColorValue colorSlot(int k) const override { return m_colors[size_t(k)]; }
    QString commandCharacter() const override { return QStringLiteral("/"); }
    void SetColorArray(int, zarn::ColorValue) override { }
    void StoreColors(const std::array<zarn::ColorValue, 8>&) override { }
    void registerToolWindow(const QString&, QWidget*) override { }
    QWidget* mainWindow() override { return nullptr; }
    void showInViewer(const QString&, const QString&, const QString&, int, bool, int) override { }
    void showProgress(const QString& text) override { benchmark::DoNotOptimize(text.size()); }
    void setPainting(bool) override { }

private:
    std::array<zarn::ColorValue, 8> m_colors {};
};

// Colorize All as it was before the scan had a sink: the text copy, every
// run in a vector, then a pass that converts offsets with its walkers.
void previousColorizeAll(BenchHost& host)
{
    using namespace zarn::colorizer;
    const QString text = host.doc.text();
    const int nStart = 1;
    const int nLength = int(text.size());
    const std::vector<ColorRun> runs = scan(text, nStart, nLength, host.commandCharacter());
    const ColorRun reset = resetRun(text.size(), nStart, nLength);
    int shown = -1;
    zarn::ScriptDocument::ColorPass pass(host.doc);
    pass.add(reset.start, reset.length, host.colorSlot(0));
    for (size_t i = 0; i < runs.size(); ++i) {
        const ColorRun& r = runs[i];
        if (pass.add(r.start, r.length, host.colorSlot(int(r.slot))) && i + 1 < runs.size()) {
            const int percent = progressPercent(runs[i + 1].start + 1, nStart, nLength);
            if (percent != shown) {
                shown = percent;
                host.showProgress(QStringLiteral("Colorizing... %1%").arg(percent));
            }
        }
    }
}

BenchHost& loadedHost()
{
    static BenchHost* host = [] {
        auto* h = new BenchHost;
        h->doc.setText(script());
        return h;
    }();
    return *host;
}

// As after typing: the tracked copy's gap in the middle, no cached text.
void typeInTheMiddle(zarn::ScriptDocument& doc)
{
    const int middle = int(doc.text(0, doc.length() / 2).lastIndexOf(QLatin1Char('\n'))) + 1;
    doc.replace(middle, 0, QStringLiteral("x"));
    doc.replace(middle, 1, QString());
}

long statusKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// The resident high-water mark reached during `run`, above the resident
// size before it: freed heap is handed back first, and the kernel's mark is
// reset to the current size (writing 5 to clear_refs).
template <typename Run> double addedPeakMiB(Run&& run)
{
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const long before = statusKiB("VmRSS");
    run();
    const long peak = statusKiB("VmHWM");
    return before < 0 || peak < 0 ? -1 : double(peak - before) / 1024;
}

// Colorize All of a 10 MB script on a ScriptDocument: ColorizeIt (the scan
// over the raw pieces into the colour pass) against the previous path
// (text() copy + scan() vector + offset pass), in alternation, each after
// an edit in the middle. ours_us / baseline_us: median wall time of the
// whole command. *_added_peak_MiB: resident high-water mark during one
// run minus the resident size just before it (see addedPeakMiB).
void BM_ColorizeAll10MB(benchmark::State& state)
{
    BenchHost& host = loadedHost();
    zarn::ScriptDocument& doc = host.doc;
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            9, [&] { zarn::ColorizeIt(host, 1, doc.length()); }, [&] { previousColorizeAll(host); },
            [&](bool) { typeInTheMiddle(doc); });
    });
    typeInTheMiddle(doc);
    state.counters["ours_added_peak_MiB"] = addedPeakMiB([&] { zarn::ColorizeIt(host, 1, doc.length()); });
    typeInTheMiddle(doc);
    state.counters["baseline_added_peak_MiB"] = addedPeakMiB([&] { previousColorizeAll(host); });
    state.counters["script_MiB"] = double(doc.length()) * 2 / (1024 * 1024);
}

} // namespace

BENCHMARK(BM_ScanColorizeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRawPiecesIntoSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundCountCarriageReturns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorizeAll10MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

ZARN_QT_BENCHMARK_MAIN(QGuiApplication)
