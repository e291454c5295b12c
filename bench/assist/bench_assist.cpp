// Completion and syntax hints: the cost of a key that opens or narrows the
// list in a large coloured script, beside the same key with the option off;
// and the hint's search per caret move inside a long command body.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "common/typing.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tools/hint.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

namespace {

constexpr qsizetype kMB = 1 << 20;

// A help file of a realistic size: 300 commands and procedures.
QByteArray helpFile()
{
    QByteArray out = "How to read this file.\r\n";
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = (i % 3 == 2 ? "@Proc" : (i % 2 ? "/alias" : "/action"))
            + QByteArray::number(i) + (i % 3 == 2 ? "()" : "");
        out += "/#\r\n" + name + "\r\n" + name + " {pattern} {commands} {group}\r\nWhat it does.\r\n#/\r\n";
    }
    return out;
}

struct Window {
    QTemporaryDir dir;
    zarn::ScriptedPrompter prompter;
    std::unique_ptr<zarn::frmMain> w;
    Window()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Help"));
        QFile f(dir.filePath(QStringLiteral("Help/00CPhelp.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(helpFile());
        f.close();
        w = std::make_unique<zarn::frmMain>(zarn::StartupOptions { dir.path(), {} });
    }
};

double timedKey(QWidget& editor, Qt::Key key)
{
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    QTest::keyClick(&editor, key);
    QCoreApplication::processEvents();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Timed: the "a" of " /a" (opens the list) and the "c" after it (narrows
// it), each with its events, in the middle of a coloured 10 MB script; the
// same keys with Complete From Help File off, interleaved. Untimed: the
// " /" before and the Backspaces after.
void BM_CompletionKeyVsOff10MB(benchmark::State& state)
{
    Window win;
    zarn::frmMain& w = *win.w;
    w.document().setText(zarnbench::script(10 * kMB));
    w.ColorizeIt(0, w.document().length());
    w.resize(900, 700);
    w.show();
    zarn::RichSurface& e = w.editor();
    const int middle = w.document().length() / 2;
    int at = middle;
    while (w.document().charAt(at) != u'\r')
        ++at;
    e.setSelStart(at);
    zarnbench::activate(e, &w);
    QAction* tick = w.menus().action(QStringLiteral("mnuCompleteFromHelp"));
    std::vector<double> on, off, opens, narrows;
    for (auto _ : state) {
        for (int i = 0; i < 400; ++i) {
            const bool listOn = i % 2 == 0;
            if (tick->isChecked() != listOn)
                tick->trigger();
            QTest::keyClicks(&e, QStringLiteral(" /"));
            QCoreApplication::processEvents();
            const double a = timedKey(e, Qt::Key_A);
            const double c = timedKey(e, Qt::Key_C);
            for (int k = 0; k < 4; ++k)
                QTest::keyClick(&e, Qt::Key_Backspace);
            QCoreApplication::processEvents();
            if (i < 20)
                continue; // warm-up
            (listOn ? on : off).push_back(a);
            (listOn ? on : off).push_back(c);
            if (listOn) {
                opens.push_back(a);
                narrows.push_back(c);
            }
        }
        state.SetIterationTime(median(on) / 1e6);
    }
    state.counters["on_median_us"] = median(on);
    state.counters["on_p99_us"] = zarnbench::p99(on);
    state.counters["open_median_us"] = median(opens);
    state.counters["narrow_median_us"] = median(narrows);
    state.counters["off_median_us"] = median(off);
    state.counters["off_p99_us"] = zarnbench::p99(off);
    state.counters["ratio_median"] = median(on) / median(off);
    state.counters["ratio_p99"] = zarnbench::p99(on) / zarnbench::p99(off);
}
BENCHMARK(BM_CompletionKeyVsOff10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The hint's search for the group around the caret, the caret near the end
// of a 1 MB command body (the far end of the search), over the two pieces
// of the document's tracked copy, split at the caret as typing leaves it.
void BM_HintSearch1MBBody(benchmark::State& state)
{
    QString body;
    while (body.size() < kMB)
        body += QStringLiteral("/echo {$hp is @Len($x)};/var {x} {1};");
    const QString text = QStringLiteral("/action {x} {") + body + QStringLiteral("} {}");
    const int caret = int(text.size()) - 4;
    const QStringView all(text);
    const QSet<QString> names { QStringLiteral("/action") };
    auto named = [&](const QString& n) { return names.contains(n); };
    int group = 0;
    for (auto _ : state) {
        const auto place
            = zarn::hint::placeAt(all.first(caret), all.sliced(caret), caret, QChar(u'/'), named);
        group = place ? place->group : -1;
        benchmark::DoNotOptimize(group);
    }
    state.counters["group"] = group;
}
BENCHMARK(BM_HintSearch1MBBody)->Unit(benchmark::kMicrosecond);

// Baseline: one plain pass over the same characters counting bracers.
void BM_CountBracers1MB(benchmark::State& state)
{
    QString text;
    while (text.size() < kMB)
        text += QStringLiteral("/echo {$hp is @Len($x)};/var {x} {1};");
    for (auto _ : state) {
        int n = 0;
        for (QChar c : text)
            n += c == u'{' || c == u'}';
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountBracers1MB)->Unit(benchmark::kMicrosecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QApplication)
