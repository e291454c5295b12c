// Typing at the end of one very long line: the view lays a block out whole
// at every key, so the line's length is the cost.
#include "app/frmmain.h"
#include "common/interleave.h"
#include "common/programdir.h"
#include "common/qtbenchmain.h"
#include "common/scriptfile.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

QString oneLine(qsizetype size)
{
    const QString piece = QStringLiteral("/echo {say hi} ");
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

void keyPair(QPlainTextEdit& w)
{
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

void showAtEnd(QPlainTextEdit& w, QWidget* window = nullptr)
{
    window = window ? window : &w;
    window->resize(800, 600);
    window->show();
    w.moveCursor(QTextCursor::End);
    w.setFocus();
    QCoreApplication::processEvents();
    keyPair(w); // the first layout is not a key press
}

// A key typed and taken back at the end of a single line of `state.range(0)`
// MB, in the view over the document, beside a bare QPlainTextEdit with the
// same text (goal at 10 MB: < 100 ms a key).
void BM_KeyAtTheEndOfOneLongLine(benchmark::State& state)
{
    const QString text = oneLine(state.range(0) * 1024 * 1024);
    zarnbench::reportInterleaved(state, [&] {
        zarn::ScriptDocument doc;
        zarn::RichSurface view(doc);
        doc.setText(text);
        showAtEnd(view);
        QPlainTextEdit bare;
        bare.setPlainText(text);
        showAtEnd(bare);
        return zarnbench::interleave(
            3, [&] { keyPair(view); }, [&] { keyPair(bare); }, [](bool) {}, 2);
    });
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_KeyAtTheEndOfOneLongLine)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same in the whole window opened on the file, as it ships: live colours,
// problems, the partner highlight, undo and recovery all on. Beside the bare
// QPlainTextEdit with the same text.
void BM_KeyAtTheEndOfOneLongLineWindow(benchmark::State& state)
{
    const qsizetype size = state.range(0) * 1024 * 1024;
    const QString path
        = zarnbench::runFile(QStringLiteral("line%1.txt").arg(size), [size] { return oneLine(size); });
    zarnbench::reportInterleaved(state, [&] {
        zarnbench::ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { path } });
        showAtEnd(main.editor(), &main);
        QPlainTextEdit bare;
        bare.setPlainText(oneLine(size));
        showAtEnd(bare);
        return zarnbench::interleave(
            3, [&] { keyPair(main.editor()); }, [&] { keyPair(bare); }, [](bool) {}, 2);
    });
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_KeyAtTheEndOfOneLongLineWindow)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QApplication)
