#include "app/frmmain.h"
#include "colorizer/colorizecommands.h"
#include "colorizer/colorscan.h"
#include "common/scriptgen.h"
#include "platform/rtfmain.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <fstream>
#include <unistd.h>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

using zarnbench::script;

QString scriptFile(qsizetype size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script%1.txt").arg(size));
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(script(size).toUtf8());
    }
    return path;
}

long residentKB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A program folder with the help file, for a real main window.
struct ProgramDir {
    QTemporaryDir dir;
    ProgramDir()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Help"));
        QFile help(dir.filePath(QStringLiteral("Help/00CPhelp.txt")));
        help.open(QIODevice::WriteOnly);
    }
};

void BM_LoadFile10MB(benchmark::State& state)
{
    const QString path = scriptFile(10 * kMB);
    zarn::rtfMain w;
    for (auto _ : state)
        w.LoadFile(path);
    state.SetBytesProcessed(state.iterations() * 10 * kMB);
}
BENCHMARK(BM_LoadFile10MB)->Unit(benchmark::kMillisecond);

void BM_Baseline_SetPlainText10MB(benchmark::State& state)
{
    QString text = script(10 * kMB);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit w;
    for (auto _ : state)
        w.setPlainText(text);
    state.SetBytesProcessed(state.iterations() * 10 * kMB);
}
BENCHMARK(BM_Baseline_SetPlainText10MB)->Unit(benchmark::kMillisecond);

// Arg 1: with edit tracking, as the editor runs.
void BM_Text10MB(benchmark::State& state)
{
    zarn::rtfMain w;
    w.setText(script(10 * kMB));
    w.setEditTracking(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        w.setSelStart(5);
        w.setSelText(QStringLiteral("x")); // the text changed: no cached copy
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.text().size());
    }
}
BENCHMARK(BM_Text10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Loaded {
    zarn::rtfMain w;
    std::vector<int> offsets;
    std::vector<int> positions;
    Loaded()
    {
        w.setText(script(10 * kMB));
        QRandomGenerator rng(3);
        for (int i = 0; i < 4096; ++i) {
            offsets.push_back(int(rng.bounded(w.textLength())));
            positions.push_back(int(rng.bounded(w.document()->characterCount() - 1)));
        }
    }
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

void BM_OffsetToPosition10MB(benchmark::State& state)
{
    Loaded& l = loaded();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.w.toQtPosition(l.offsets[i++ & 4095]));
}
BENCHMARK(BM_OffsetToPosition10MB);

void BM_PositionToOffset10MB(benchmark::State& state)
{
    Loaded& l = loaded();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.w.toOffset(l.positions[i++ & 4095]));
}
BENCHMARK(BM_PositionToOffset10MB);

void BM_Baseline_FindBlock10MB(benchmark::State& state)
{
    Loaded& l = loaded();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.w.document()->findBlock(l.positions[i++ & 4095]).position());
}
BENCHMARK(BM_Baseline_FindBlock10MB);

std::vector<zarn::ColorSpan> tokenRuns(const QString& text)
{
    const auto runs = zarn::colorizer::scan(text, 1, int(text.size()), u"/");
    std::vector<zarn::ColorSpan> spans;
    spans.reserve(runs.size());
    for (const auto& r : runs)
        spans.push_back({ r.start, r.length, zarn::ColorValue(int(r.slot) * 0x202020) });
    return spans;
}

void BM_ColorRuns1MB(benchmark::State& state)
{
    const QString& text = script(kMB);
    const auto spans = tokenRuns(text);
    zarn::rtfMain w;
    w.setText(text);
    for (auto _ : state)
        w.applyColorRuns(spans);
    state.counters["runs"] = double(spans.size());
}
BENCHMARK(BM_ColorRuns1MB)->Unit(benchmark::kMillisecond);

// The same runs merged one by one in a single edit block, positions known.
void BM_Baseline_MergeCharFormatLoop1MB(benchmark::State& state)
{
    const QString& text = script(kMB);
    const auto spans = tokenRuns(text);
    zarn::rtfMain w;
    w.setText(text);
    std::vector<std::pair<int, int>> qt;
    for (const auto& s : spans)
        qt.emplace_back(w.toQtPosition(s.start), w.toQtPosition(s.start + s.length));
    for (auto _ : state) {
        QTextCursor c(w.document());
        c.beginEditBlock();
        for (size_t i = 0; i < spans.size(); ++i) {
            QTextCharFormat f;
            f.setForeground(QColor::fromRgb(spans[i].color));
            c.setPosition(qt[i].first);
            c.setPosition(qt[i].second, QTextCursor::KeepAnchor);
            c.mergeCharFormat(f);
        }
        c.endEditBlock();
    }
    state.counters["runs"] = double(spans.size());
}
BENCHMARK(BM_Baseline_MergeCharFormatLoop1MB)->Unit(benchmark::kMillisecond);

// Type a character in the middle and take it back: two key presses a round.
template <typename Edit> void typeInTheMiddle(benchmark::State& state, Edit& w, QWidget* window = nullptr)
{
    if (!window)
        window = &w;
    window->resize(800, 600);
    window->show();
    QTextCursor c = w.textCursor();
    c.setPosition(w.document()->characterCount() / 2);
    w.setTextCursor(c);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(&w, Qt::Key_A);
        QTest::keyClick(&w, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_KeyPress(benchmark::State& state)
{
    zarn::rtfMain w;
    w.setText(script(state.range(0) * kMB));
    typeInTheMiddle(state, w);
}
BENCHMARK(BM_KeyPress)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_Baseline_KeyPressQPlainTextEdit(benchmark::State& state)
{
    QPlainTextEdit w;
    QString text = script(state.range(0) * kMB);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    w.setPlainText(text);
    typeInTheMiddle(state, w);
}
BENCHMARK(BM_Baseline_KeyPressQPlainTextEdit)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The whole window: each key is recorded in the undo history.
void BM_KeyPressRecordingUndo10MB(benchmark::State& state)
{
    ProgramDir dir;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(10 * kMB) } });
    main.rtf()->setFocus();
    typeInTheMiddle(state, *main.rtf(), &main);
}
BENCHMARK(BM_KeyPressRecordingUndo10MB)->Unit(benchmark::kMicrosecond);

// Colorize All in the offscreen window, beside loading the same script.
void BM_ColorizeAllWindow1MB(benchmark::State& state)
{
    ProgramDir dir;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(kMB) } });
    main.resize(800, 600);
    main.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        zarn::ColorizeIt(main, 1, main.rtf()->textLength());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ColorizeAllWindow1MB)->Unit(benchmark::kMillisecond);

void BM_LoadWindow1MB(benchmark::State& state)
{
    ProgramDir dir;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), {} });
    main.resize(800, 600);
    main.show();
    const QString path = scriptFile(kMB);
    for (auto _ : state) {
        main.rtf()->LoadFile(path);
        main.formatAsPlainText();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LoadWindow1MB)->Unit(benchmark::kMillisecond);

// Typing right after a Colorize All: every token is its own format run.
void BM_KeyPressAfterColorize(benchmark::State& state)
{
    ProgramDir dir;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(state.range(0) * kMB) } });
    zarn::ColorizeIt(main, 1, main.rtf()->textLength());
    main.rtf()->setFocus();
    typeInTheMiddle(state, *main.rtf(), &main);
}
BENCHMARK(BM_KeyPressAfterColorize)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The bare widget holding the same colours: what formatting alone costs a key.
void BM_Baseline_KeyPressColouredQPlainTextEdit(benchmark::State& state)
{
    const QString& text = script(state.range(0) * kMB);
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit w;
    w.setPlainText(plain);
    std::vector<int> breaksBefore(size_t(text.size()) + 1);
    for (qsizetype i = 0, n = 0; i <= text.size(); ++i) {
        breaksBefore[size_t(i)] = int(n);
        if (i < text.size() && text[i] == QLatin1Char('\n'))
            ++n;
    }
    QTextCursor c(w.document());
    c.beginEditBlock();
    for (const auto& span : tokenRuns(text)) {
        QTextCharFormat f;
        f.setForeground(QColor::fromRgb(span.color));
        const int a = span.start, b = span.start + span.length;
        c.setPosition(a - breaksBefore[size_t(a)]);
        c.setPosition(b - breaksBefore[size_t(b)], QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
    typeInTheMiddle(state, w);
}
BENCHMARK(BM_Baseline_KeyPressColouredQPlainTextEdit)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A coloured script saved as rich text and opened again: every token its own run.
void BM_LoadColouredRtf1MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coloured.rtf"));
    {
        zarn::rtfMain w;
        w.setText(script(kMB));
        w.applyColorRuns(tokenRuns(script(kMB)));
        w.SaveFile(path, zarn::rtfMain::SaveType::Rich);
    }
    zarn::rtfMain w;
    for (auto _ : state)
        w.LoadFile(path);
    state.counters["rtf_MB"] = double(QFileInfo(path).size()) / kMB;
}
BENCHMARK(BM_LoadColouredRtf1MB)->Unit(benchmark::kMillisecond);

void BM_MemoryLoaded10MB(benchmark::State& state)
{
    const QString path = scriptFile(10 * kMB);
    for (auto _ : state) {
        const long before = residentKB();
        auto w = std::make_unique<zarn::rtfMain>();
        w->LoadFile(path);
        w->resize(800, 600);
        w->show();
        QCoreApplication::processEvents();
        state.counters["resident_MB"] = double(residentKB() - before) / 1024.0;
    }
}
BENCHMARK(BM_MemoryLoaded10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
