#include "app/frmmain.h"
#include "app/menucommands.h"
#include "bracers/partnerscan.h"
#include "common/barecolours.h"
#include "common/examplescript.h"
#include "common/interleave.h"
#include "common/programdir.h"
#include "common/qtbenchmain.h"
#include "common/scriptfile.h"
#include "common/scriptgen.h"
#include "common/typing.h"
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "finder/frmcmdsyntaxchecker.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "search/dlgfind.h"
#include "search/dlgreplace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr qsizetype kMB = 1024 * 1024;
constexpr int kRounds = 15;

using zarnbench::activate;
using zarnbench::exampleScriptFile;
using zarnbench::focusOn;
using zarnbench::interleave;
using zarnbench::Medians;
using zarnbench::mergeLoop;
using zarnbench::ProgramDir;
using zarnbench::reportInterleaved;
using zarnbench::script;
using zarnbench::scriptFile;
using zarnbench::showAtMiddle;
using zarnbench::tokenRuns;

// The script as a bare QPlainTextEdit holds it: one '\n' per break.
QString plainScript(qsizetype size)
{
    QString text = script(size);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// The document with its view, as the editor has them (the view gives the
// document its layout).
struct Surface {
    zarn::ScriptDocument doc;
    zarn::RichSurface view { doc };
};

// A bare widget holding the script with the token colours.
std::unique_ptr<QPlainTextEdit> colouredBare(qsizetype size)
{
    auto w = std::make_unique<QPlainTextEdit>();
    zarnbench::colourBare(*w, script(size));
    return w;
}

// Shown at the given size, and painted.
void showSized(QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    QCoreApplication::processEvents();
}

// The shown main window's size; a bare widget beside it takes its editor's
// size, so both paint the same area.
constexpr QSize kWindowSize(800, 600);

// The bare widget, shown, takes the editor's font and is sized so that its
// viewport matches the editor's (which the wrap margin narrows): both lay out
// and paint the same lines.
void likeEditor(QPlainTextEdit& bare, const QPlainTextEdit& editor)
{
    bare.document()->setDefaultFont(editor.document()->defaultFont());
    bare.resize(bare.size() + editor.viewport()->size() - bare.viewport()->size());
    QCoreApplication::processEvents();
}

zarn::PlainLook lookOf(const zarn::frmMain& main)
{
    return { main.fontName(), double(main.fontSize()), main.colorSlot(0) };
}

// ---- typing -------------------------------------------------------------

constexpr int kPairsPerSample = 25;

// Type a character and take it back, events processed: one pair.
void typePairs(QPlainTextEdit& w)
{
    for (int i = 0; i < kPairsPerSample; ++i) {
        QTest::keyClick(&w, Qt::Key_A);
        QTest::keyClick(&w, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
}

// Microseconds per pair, ours and the baseline's, typed in alternation.
// The baseline widget is made like ours, so both paint the same area.
Medians typeInterleaved(QPlainTextEdit& ours, QWidget* oursWindow, QPlainTextEdit& base, QWidget* baseWindow)
{
    showAtMiddle(ours, oursWindow, kWindowSize);
    showAtMiddle(base, baseWindow, ours.size());
    likeEditor(base, ours);
    // One untimed sample each first: the first layout of the blocks near the
    // caret is not a key press.
    focusOn(ours, oursWindow);
    typePairs(ours);
    focusOn(base, baseWindow);
    typePairs(base);
    return interleave(
        kRounds, [&] { typePairs(ours); }, [&] { typePairs(base); },
        [&](bool isOurs) {
            if (isOurs)
                focusOn(ours, oursWindow);
            else
                focusOn(base, baseWindow);
        },
        kPairsPerSample);
}

// ---- load and text --------------------------------------------------------

// File > Open of a 10 MB plain script in the shown window until it has
// painted (goal: < 1 s), beside setPlainText of the same text into a shown
// bare widget.
void BM_OpenFileWindow10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        const QString path = scriptFile(10 * kMB);
        const QString text = plainScript(10 * kMB);
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        // Opened once already, so that the bare widget takes the font a
        // plain script gets.
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { path } });
        showSized(&main, kWindowSize);
        QPlainTextEdit bare;
        showSized(&bare, main.editor().size());
        likeEditor(bare, main.editor());
        return interleave(
            kRounds,
            [&] {
                main.mnuOpen_Click();
                QCoreApplication::processEvents();
            },
            [&] {
                bare.setPlainText(text);
                QCoreApplication::processEvents();
            },
            [&](bool isOurs) {
                if (isOurs) // the dialog's answer
                    prompter.answerFile(zarn::FileDialogAnswer { path, 3 });
            });
    });
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_OpenFileWindow10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// An edit, then the read. `Typing` edits one place as a user types there;
// otherwise each edit lands at a random place, so nothing cached survives
// it. The bare widget holds the same text and takes the same edits.
struct EditedReads {
    enum class Edits { Random, Typing };
    Surface s;
    QPlainTextEdit bare;
    QRandomGenerator rng { 3 };
    Edits edits;
    int caret = 0;
    explicit EditedReads(Edits e = Edits::Random)
        : edits(e)
    {
        s.doc.setText(script(10 * kMB));
        bare.setPlainText(plainScript(10 * kMB));
        caret = s.doc.length() / 3;
    }
    void edit(bool ours)
    {
        const bool typing = edits == Edits::Typing;
        if (ours) {
            s.doc.replace(typing ? caret : int(rng.bounded(s.doc.length())), 0, QStringLiteral("x"));
        } else {
            QTextCursor c(bare.document());
            c.setPosition(typing ? caret : int(rng.bounded(bare.document()->characterCount() - 1)));
            c.insertText(QStringLiteral("x"));
        }
        if (typing && !ours)
            ++caret;
    }
    // Text after an edit, beside the reads that need not copy it.
    double textAfterEditUs()
    {
        const auto m = interleave(
            5, [&] { benchmark::DoNotOptimize(s.doc.text().size()); }, [] {}, [&](bool) { edit(true); });
        return m.oursUs;
    }
};

// Text as the editor keeps it, beside Qt's own copy of a bare widget's text.
void BM_Text10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        EditedReads r;
        return interleave(
            kRounds, [&] { benchmark::DoNotOptimize(r.s.doc.text().size()); },
            [&] { benchmark::DoNotOptimize(r.bare.toPlainText().size()); }, [&](bool ours) { r.edit(ours); });
    });
}
BENCHMARK(BM_Text10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One character in the middle, beside the bare document's own characterAt.
void BM_CharAtAfterEdit10MB(benchmark::State& state)
{
    double textUs = 0;
    reportInterleaved(state, [&] {
        EditedReads r;
        const auto m = interleave(
            101, [&] { benchmark::DoNotOptimize(r.s.doc.charAt(r.s.doc.length() / 2)); },
            [&] {
                const QTextDocument* d = r.bare.document();
                benchmark::DoNotOptimize(d->characterAt(d->characterCount() / 2));
            },
            [&](bool ours) { r.edit(ours); });
        textUs = r.textAfterEditUs();
        return m;
    });
    state.counters["text_us"] = textUs;
}
BENCHMARK(BM_CharAtAfterEdit10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 100 characters at a random place, beside selecting them in the bare
// document.
void BM_Text100AfterEdit10MB(benchmark::State& state)
{
    double textUs = 0;
    reportInterleaved(state, [&] {
        EditedReads r(state.range(0) ? EditedReads::Edits::Typing : EditedReads::Edits::Random);
        int from = 0;
        const auto m = interleave(
            101, [&] { benchmark::DoNotOptimize(r.s.doc.text(from, 100).size()); },
            [&] {
                QTextCursor c(r.bare.document());
                c.setPosition(from);
                c.setPosition(from + 100, QTextCursor::KeepAnchor);
                benchmark::DoNotOptimize(c.selectedText().size());
            },
            [&](bool ours) {
                r.edit(ours);
                // Typing: the 100 characters before the caret, as the key rules read.
                from = r.edits == EditedReads::Edits::Typing
                    ? r.caret - 100
                    : int(
                        r.rng.bounded((ours ? r.s.doc.length() : r.bare.document()->characterCount()) - 101));
            });
        textUs = r.textAfterEditUs();
        return m;
    });
    state.counters["text_us"] = textUs;
}
// Arg 0: at a random place after an edit at another; 1: before the caret
// after a key typed there.
BENCHMARK(BM_Text100AfterEdit10MB)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- colour -----------------------------------------------------------------

// The batch call, beside the same runs merged one by one into a bare widget
// whose positions are known. Each colours the script afresh.
void BM_ColorRuns1MB(benchmark::State& state)
{
    const QString& text = script(kMB);
    const auto spans = tokenRuns(text);
    reportInterleaved(state, [&] {
        Surface s;
        QPlainTextEdit bare;
        return interleave(
            kRounds, [&] { s.doc.applyColorRuns(spans); }, [&] { mergeLoop(bare.document(), spans, text); },
            [&](bool isOurs) {
                if (isOurs)
                    s.doc.setText(text);
                else
                    bare.setPlainText(text);
            });
    });
    state.counters["runs"] = double(spans.size());
}
BENCHMARK(BM_ColorRuns1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- key presses ------------------------------------------------------------

// The view over the document, beside a bare widget with the same text.
void BM_KeyPress(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    reportInterleaved(state, [&] {
        Surface s;
        s.doc.setText(script(size));
        QPlainTextEdit bare;
        bare.setPlainText(plainScript(size));
        return typeInterleaved(s.view, &s.view, bare, &bare);
    });
}
BENCHMARK(BM_KeyPress)->Arg(1)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The script with the command that starts a line (after its indent) bold, as
// rich text keeps it: a font run for each and one for the rest of its line.
zarn::RichDocument boldCommands(const QString& text)
{
    zarn::RichDocument doc;
    doc.text = text;
    doc.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    zarn::RichFormat strong;
    strong.bold = true;
    int plainFrom = 0;
    for (qsizetype at = doc.text.indexOf(u'/'); at >= 0; at = doc.text.indexOf(u'/', at + 1)) {
        qsizetype lineStart = at;
        while (lineStart > 0 && doc.text[lineStart - 1] == u' ')
            --lineStart;
        if (lineStart > 0 && doc.text[lineStart - 1] != u'\n')
            continue;
        qsizetype end = at + 1;
        while (end < doc.text.size() && doc.text[end].isLetter())
            ++end;
        if (end == at + 1)
            continue;
        if (at > plainFrom)
            doc.runs.push_back({ plainFrom, int(at) - plainFrom, {} });
        doc.runs.push_back({ int(at), int(end - at), strong });
        plainFrom = int(end);
    }
    doc.runs.push_back({ plainFrom, int(doc.text.size()) - plainFrom, {} });
    return doc;
}

// Key presses in the middle of a 10 MB rich-text script whose line-starting
// commands are bold (about 260,000 font runs), beside the same view over the
// same text in one font (goal: <= 1.1x).
void BM_KeyPressManyFontRuns10MB(benchmark::State& state)
{
    int runs = 0;
    reportInterleaved(state, [&] {
        Surface bold;
        bold.doc.setRichDocument(boldCommands(script(10 * kMB)));
        runs = bold.doc.formatRuns().runCount();
        Surface plain;
        plain.doc.setText(script(10 * kMB));
        return typeInterleaved(bold.view, &bold.view, plain.view, &plain.view);
    });
    state.counters["font_runs"] = runs;
}
BENCHMARK(BM_KeyPressManyFontRuns10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same rich view, beside a bare widget holding the same text with the same
// bold runs as Qt character formats: what the fonts cost Qt itself.
void BM_KeyPressManyFontRunsVsBare10MB(benchmark::State& state)
{
    reportInterleaved(state, [&] {
        const zarn::RichDocument rich = boldCommands(script(10 * kMB));
        Surface bold;
        bold.doc.setRichDocument(rich);
        QPlainTextEdit bare;
        {
            QTextCursor c(bare.document());
            QTextCharFormat strong;
            strong.setFontWeight(QFont::Bold);
            c.beginEditBlock();
            for (const zarn::RichRun& r : rich.runs)
                c.insertText(rich.text.mid(r.start, r.length), r.format.bold ? strong : QTextCharFormat());
            c.endEditBlock();
        }
        return typeInterleaved(bold.view, &bold.view, bare, &bare);
    });
}
BENCHMARK(BM_KeyPressManyFontRunsVsBare10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole window, opened as the program opens a file: each key is recorded
// in the undo history.
void BM_KeyPressRecordingUndo10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(10 * kMB) } });
        QPlainTextEdit bare;
        bare.setPlainText(plainScript(10 * kMB));
        return typeInterleaved(main.editor(), &main, bare, &bare);
    });
}
BENCHMARK(BM_KeyPressRecordingUndo10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Colorize All in the shown window, the visible part repainted (goal: < 15 ms
// for 1 MB, < 100 ms for 10 MB), beside the same runs merged as character
// formats into a shown bare widget, repainted too. Ours includes the scan.
void BM_ColorizeAllWindow(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    const QString path = scriptFile(size);
    const QString& text = script(size);
    const auto spans = tokenRuns(text);
    reportInterleaved(state, [&] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { path } });
        showSized(&main, kWindowSize);
        QPlainTextEdit bare;
        showSized(&bare, main.editor().size());
        likeEditor(bare, main.editor());
        return interleave(
            kRounds,
            [&] {
                main.ColorizeIt(1, main.document().length());
                QCoreApplication::processEvents();
            },
            [&] {
                mergeLoop(bare.document(), spans, text);
                QCoreApplication::processEvents();
            },
            [&](bool isOurs) {
                // Each starts from the script as opened.
                if (isOurs)
                    main.document().loadFile(path, lookOf(main));
                else
                    bare.setPlainText(text);
                QCoreApplication::processEvents();
            });
    });
    state.counters["goal_ms"] = size > kMB ? 100 : 15;
}
BENCHMARK(BM_ColorizeAllWindow)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Typing right after a Colorize All (goal: <= 1.5x), beside a bare widget
// holding the same colours as character formats.
void BM_KeyPressAfterColorize(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    reportInterleaved(state, [&] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(size) } });
        main.ColorizeIt(1, main.document().length());
        auto bare = colouredBare(size);
        return typeInterleaved(main.editor(), &main, *bare, bare.get());
    });
}
BENCHMARK(BM_KeyPressAfterColorize)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same window beside a bare widget over a copy of its document: the same
// text and fonts without the colours, which stay in the layer: what the
// colours and the key path add.
void BM_KeyPressAfterColorizeVsClone(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    reportInterleaved(state, [&] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(size) } });
        main.ColorizeIt(1, main.document().length());
        QPlainTextEdit bare;
        QTextDocument* copy = main.document().textDocument()->clone(&bare);
        copy->setDocumentLayout(new QPlainTextDocumentLayout(copy));
        bare.setDocument(copy);
        bare.setPalette(main.editor().palette());
        return typeInterleaved(main.editor(), &main, bare, &bare);
    });
}
BENCHMARK(BM_KeyPressAfterColorizeVsClone)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- paging -------------------------------------------------------------------

constexpr int kPagesPerSample = 20;

// PageDown, each page painted.
void pageDown(QPlainTextEdit& w)
{
    for (int i = 0; i < kPagesPerSample; ++i) {
        QTest::keyClick(&w, Qt::Key_PageDown);
        QCoreApplication::processEvents();
    }
}

// Paging down from the top of a 10 MB script after Colorize All, every page
// one not shown before (goal: <= 1.1x), beside a bare widget holding the same
// colours as character formats. Microseconds per page.
void BM_PageDownColoured10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(10 * kMB) } });
        main.ColorizeIt(1, main.document().length());
        auto bare = colouredBare(10 * kMB);
        showSized(&main, kWindowSize);
        showSized(bare.get(), main.editor().size());
        likeEditor(*bare, main.editor());
        return interleave(
            kRounds, [&] { pageDown(main.editor()); }, [&] { pageDown(*bare); },
            [&](bool isOurs) {
                if (isOurs)
                    activate(main.editor(), &main);
                else
                    activate(*bare, bare.get());
            },
            kPagesPerSample);
    });
}
BENCHMARK(BM_PageDownColoured10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- typing ---------------------------------------------------------------

// Each key of a typed pair (a key and its Backspace, events processed) timed
// on its own, ours and the bare widget with the same colours alternating:
// the median and the 99th percentile of each, in microseconds.
void BM_TypingPercentiles(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    constexpr int kPairs = 400;
    std::vector<double> ours, bare;
    for (auto _ : state) {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(size) } });
        main.ColorizeIt(1, main.document().length());
        auto base = colouredBare(size);
        showAtMiddle(main.editor(), &main, QSize(800, 600));
        showAtMiddle(*base, base.get(), main.editor().size());
        for (int round = 0; round < 2; ++round) {
            for (QPlainTextEdit* w : { static_cast<QPlainTextEdit*>(&main.editor()), base.get() }) {
                focusOn(*w, w == base.get() ? static_cast<QWidget*>(base.get()) : &main);
                for (int i = 0; i < kPairs / 2; ++i)
                    (w == base.get() ? bare : ours).push_back(zarnbench::keyPairUs(*w));
            }
        }
        state.SetIterationTime(zarnbench::median(ours) / 1e6);
    }
    state.counters["ours_us"] = zarnbench::median(ours);
    state.counters["baseline_us"] = zarnbench::median(bare);
    state.counters["ratio"] = zarnbench::median(ours) / zarnbench::median(bare);
    using zarnbench::p99;
    state.counters["ours_p99_us"] = p99(ours);
    state.counters["baseline_p99_us"] = p99(bare);
    state.counters["p99_ratio"] = p99(ours) / p99(bare);
}
BENCHMARK(BM_TypingPercentiles)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Ctrl+Z taking back one key in a coloured 10 MB script; and what the undo
// history holds after 1,000 keys.
void BM_UndoStepColoured10MB(benchmark::State& state)
{
    ProgramDir dir;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main(zarn::StartupOptions { dir.path(), { scriptFile(10 * kMB) } });
    main.ColorizeIt(1, main.document().length());
    showAtMiddle(main.editor(), &main, QSize(800, 600));
    focusOn(main.editor(), &main);
    for (int i = 0; i < 500; ++i) {
        QTest::keyClick(&main.editor(), Qt::Key_A);
        QTest::keyClick(&main.editor(), Qt::Key_Backspace);
    }
    QCoreApplication::processEvents();
    const double ringKiB = double(main.undoRing().memoryBytes()) / 1024;
    std::vector<double> undos;
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(&main.editor(), Qt::Key_B);
            QCoreApplication::processEvents();
            const auto t0 = std::chrono::steady_clock::now();
            QTest::keyClick(&main.editor(), Qt::Key_Z, Qt::ControlModifier);
            QCoreApplication::processEvents();
            undos.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.SetIterationTime(zarnbench::median(undos) / 1e3);
    }
    state.counters["undo_ms"] = zarnbench::median(undos);
    state.counters["goal_ms"] = 20;
    state.counters["ring_after_1000_keys_KiB"] = ringKiB;
    state.counters["ring_goal_KiB"] = 2048;
}
BENCHMARK(BM_UndoStepColoured10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- rich text ----------------------------------------------------------------

// The run's attributes as Qt holds them, all set as a read document has them.
QTextCharFormat charFormat(const zarn::RichFormat& f)
{
    QTextCharFormat cf;
    cf.setFontFamilies(QStringList { f.fontName });
    if (f.pointSize > 0)
        cf.setFontPointSize(f.pointSize);
    cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    cf.setFontItalic(f.italic);
    cf.setFontUnderline(f.underline);
    if (f.color)
        cf.setForeground(zarn::toQColor(*f.color));
    return cf;
}

// A coloured script saved as rich text and opened again in the shown view,
// the visible part painted (goal: < 200 ms), beside a shown bare widget built
// from the same runs as character formats (what holding them costs Qt,
// without reading RTF).
void BM_LoadColouredRtf1MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coloured.rtf"));
    {
        Surface s;
        s.doc.setText(script(kMB));
        s.doc.applyColorRuns(tokenRuns(script(kMB)));
        s.doc.saveFile(path, zarn::SaveType::Rich);
    }
    reportInterleaved(state, [&] {
        Surface s;
        s.doc.loadFile(path);
        const zarn::RichDocument runs = s.doc.richDocument();
        showSized(&s.view, kWindowSize);
        QPlainTextEdit bare;
        showSized(&bare, s.view.size());
        likeEditor(bare, s.view);
        return interleave(
            kRounds,
            [&] {
                s.doc.loadFile(path);
                QCoreApplication::processEvents();
            },
            [&] {
                bare.clear();
                QTextCursor c(bare.document());
                c.beginEditBlock();
                for (const zarn::RichRun& r : runs.runs)
                    c.insertText(runs.text.mid(r.start, r.length), charFormat(r.format));
                c.endEditBlock();
                QCoreApplication::processEvents();
            });
    });
    state.counters["rtf_MiB"] = double(QFileInfo(path).size()) / kMB;
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_LoadColouredRtf1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the program as a user runs it --------------------------------------------

// The main window as the program starts it with a file named on the command
// line: status bar, partner highlight, undo recording, and copies of unsaved
// work on (in a folder of the run). Shown at the window size, file loaded,
// everything painted.
struct ShippedWindow {
    ProgramDir dir;
    QTemporaryDir copies;
    zarn::ScriptedPrompter prompter;
    zarn::frmMain main;
    explicit ShippedWindow(const QString& path)
        : main(options(path))
    {
        showSized(&main, kWindowSize);
        // The file named on the command line loads once the window is up.
        QCoreApplication::processEvents();
    }
    zarn::StartupOptions options(const QString& path) const
    {
        zarn::StartupOptions o { dir.path(), { path } };
        o.recovery = true;
        o.recoveryFolder = copies.path();
        return o;
    }
    zarn::RichSurface& editor() { return main.editor(); }
};

// A bare widget holding `text` in the window's font and background: with
// the window's token colours as character formats when `coloured`, else in
// its regular colour as one character format.
std::unique_ptr<QPlainTextEdit> bareLike(const zarn::frmMain& main, const QString& text, bool coloured)
{
    auto w = std::make_unique<QPlainTextEdit>();
    w->setPalette(main.editor().palette());
    w->document()->setDefaultFont(main.editor().document()->defaultFont());
    w->setPlainText(text);
    if (coloured) {
        mergeLoop(w->document(), tokenRuns(text, [&](int slot) { return main.colorSlot(slot); }), text);
    } else {
        QTextCursor c(w->document());
        c.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setForeground(zarn::toQColor(main.colorSlot(0)));
        c.mergeCharFormat(f);
    }
    return w;
}

// Blocks of the view's document whose layout holds lines: those laid out
// since the text went in. (Asking makes a layout for each block that has
// none; it is asked once, after the timing.)
int laidOutBlocks(const QTextDocument& doc)
{
    int n = 0;
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
        n += b.layout()->lineCount() > 0;
    return n;
}

// A place near the middle of the text: just before an opening bracer (whose
// partner the window tints at every key), or beside no bracer.
int middlePlace(const QTextDocument& doc, bool beforeBracer)
{
    const auto bracer = [&doc](int at) { return zarn::bracers::isBracer(doc.characterAt(at).unicode()); };
    int at = doc.characterCount() / 2;
    while (beforeBracer ? doc.characterAt(at) != QLatin1Char('{') : bracer(at - 1) || bracer(at))
        ++at;
    return at;
}

void placeCaret(QPlainTextEdit& w, int at)
{
    QTextCursor c = w.textCursor();
    c.setPosition(at);
    w.setTextCursor(c);
    w.ensureCursorVisible();
    QCoreApplication::processEvents();
}

// Typing in the middle of the script in the shown main window as shipped,
// beside a bare QPlainTextEdit with the same text and the same colours as
// character formats, shown at the same size: 1,000 key pairs each (a key and
// its Backspace, events processed, each pair timed on its own), in blocks of
// 50 that alternate. Median and 99th percentile per pair, in microseconds.
// Arg 0: megabytes; arg 1: 0 as opened, 1 after Colorize All; arg 2: 0 with
// the caret beside no bracer, 1 just before a "{" (the window tints it and
// its partner at every key, the bare widget shows nothing). Both widgets
// type at the same place. Goals: <= 1.3x the bare widget at the median,
// <= 1.5x at the 99th percentile.
void BM_TypingInShippedWindow(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    const bool coloured = state.range(1) != 0;
    zarnbench::PairSamples s;
    for (auto _ : state) {
        ShippedWindow w(scriptFile(size));
        if (coloured)
            w.main.ColorizeIt(1, w.main.document().length());
        auto bare = bareLike(w.main, script(size), coloured);
        showAtMiddle(w.editor(), &w.main, kWindowSize);
        showAtMiddle(*bare, bare.get(), w.editor().size());
        likeEditor(*bare, w.editor());
        const int at = middlePlace(*w.editor().document(), state.range(2) != 0);
        placeCaret(w.editor(), at);
        placeCaret(*bare, at);
        s = zarnbench::typePairsAlternating(w.editor(), &w.main, *bare, bare.get(), 20, 50);
        state.SetIterationTime(zarnbench::median(s.ours) / 1e6);
    }
    using zarnbench::median;
    using zarnbench::p99;
    state.counters["ours_us"] = median(s.ours);
    state.counters["baseline_us"] = median(s.baseline);
    state.counters["ratio"] = median(s.ours) / median(s.baseline);
    state.counters["ours_p99_us"] = p99(s.ours);
    state.counters["baseline_p99_us"] = p99(s.baseline);
    state.counters["p99_ratio"] = p99(s.ours) / p99(s.baseline);
    state.counters["pairs"] = double(s.ours.size());
    state.counters["goal_ratio"] = 1.3;
    state.counters["goal_p99_ratio"] = 1.5;
}
BENCHMARK(BM_TypingInShippedWindow)
    ->ArgsProduct({ { 1, 10 }, { 0, 1 }, { 0, 1 } })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// File > Open of a 10 MB script made of examples/ (about 384,000 short
// lines) in the shown main window as shipped, until it has painted, beside
// reading the same file and setPlainText of it into a shown bare
// QPlainTextEdit of the same viewport, painted too (goal: <= 1.1x). Each
// starts from an empty document (File > New; clear). `laid_out_blocks`:
// blocks with laid-out lines after the window's open and paint.
void BM_OpenExampleScriptInWindow10MB(benchmark::State& state)
{
    const QString path = exampleScriptFile(10 * kMB);
    int laidOut = 0;
    int blocks = 0;
    reportInterleaved(state, [&] {
        ShippedWindow w(path);
        QPlainTextEdit bare;
        bare.setPalette(w.editor().palette());
        showSized(&bare, w.editor().size());
        likeEditor(bare, w.editor());
        auto bareOpen = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            bare.setPlainText(QString::fromUtf8(f.readAll()));
            QCoreApplication::processEvents();
        };
        bareOpen();
        auto open = [&] {
            w.prompter.answerFile(zarn::FileDialogAnswer { path, 3 });
            w.main.mnuOpen_Click();
            QCoreApplication::processEvents();
        };
        const Medians m = interleave(9, open, bareOpen, [&](bool ours) {
            if (ours)
                w.main.mnuNew_Click();
            else
                bare.clear();
            QCoreApplication::processEvents();
        });
        w.main.mnuNew_Click();
        QCoreApplication::processEvents();
        open();
        blocks = w.main.document().textDocument()->blockCount();
        laidOut = laidOutBlocks(*w.main.document().textDocument());
        return m;
    });
    state.counters["lines"] = blocks;
    state.counters["laid_out_blocks"] = laidOut;
    state.counters["goal_ratio"] = 1.1;
}
BENCHMARK(BM_OpenExampleScriptInWindow10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The script with a word no line has put in `matches` times, evenly spread.
QString scriptWith(const QString& word, qsizetype size, int matches)
{
    QString text = script(size);
    const qsizetype step = text.size() / matches;
    for (int i = matches - 1; i >= 0; --i)
        text.insert(qsizetype(i) * step, word);
    return text;
}

// The shown window over a script of `size` holding `matches` times "Zorp",
// beside a shown bare widget made like its editor over the same text.
struct WindowBesideBare {
    QString text;
    ShippedWindow window;
    std::unique_ptr<QPlainTextEdit> bare;
    WindowBesideBare(qsizetype size, int matches)
        : text(scriptWith(QStringLiteral("Zorp"), size, matches))
        , window(zarnbench::runFile(
              QStringLiteral("zorp%1-%2.txt").arg(size).arg(matches), [this] { return text; }))
        , bare(bareLike(window.main, text, false))
    {
        showSized(bare.get(), window.editor().size());
        likeEditor(*bare, window.editor());
    }
};

// Replace All of 10,000 matches in a 1 MB script in the shown main window
// (the Replace dialog's button: plan, one batch edit, repaint), beside a bare
// loop in a shown bare QPlainTextEdit: QTextDocument::find, then insertText
// over the match, in one edit block, repainted.
void BM_ReplaceAllInWindow1MB(benchmark::State& state)
{
    int replaced = 0;
    reportInterleaved(state, [&] {
        WindowBesideBare pair(kMB, 10000);
        ShippedWindow& w = pair.window;
        const QString& text = pair.text;
        const QString path = w.main.activeFileName();
        auto& bare = pair.bare;
        w.main.menus().action(QStringLiteral("mnuReplace"))->trigger();
        auto* replace = w.main.findChild<zarn::dlgReplace*>(QStringLiteral("dlgReplace"));
        replace->txtFindString()->setText(QStringLiteral("zorp"));
        replace->txtReplaceString()->setText(QStringLiteral("Grak"));
        replace->chkCase()->setChecked(true); // "Case Insensitive", as the bare find
        const Medians m = interleave(
            5,
            [&] {
                replace->btnReplaceAll_Click();
                QCoreApplication::processEvents();
            },
            [&] {
                QTextDocument* d = bare->document();
                QTextCursor edit(d);
                edit.beginEditBlock();
                for (QTextCursor c = d->find(QStringLiteral("zorp")); !c.isNull();
                     c = d->find(QStringLiteral("zorp"), c)) {
                    c.insertText(QStringLiteral("Grak"));
                }
                edit.endEditBlock();
                QCoreApplication::processEvents();
            },
            [&](bool ours) {
                if (ours)
                    w.main.document().loadFile(path, lookOf(w.main));
                else
                    bare->setPlainText(text);
                QCoreApplication::processEvents();
            });
        replaced = int(w.main.document().text().count(QStringLiteral("Grak")));

        return m;
    });
    state.counters["replaced"] = replaced;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ReplaceAllInWindow1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Find Next (the Find dialog's) through a 10 MB script in the shown main
// window, each match selected, scrolled to and painted, beside
// QTextDocument::find from the caret and setTextCursor in a shown bare
// QPlainTextEdit, painted: per search, 400 matches.
void BM_FindNextInWindow10MB(benchmark::State& state)
{
    bool found = false;
    reportInterleaved(state, [&] {
        WindowBesideBare pair(10 * kMB, 400);
        ShippedWindow& w = pair.window;
        const QString& text = pair.text;
        const QString path = w.main.activeFileName();
        auto& bare = pair.bare;
        w.main.menus().action(QStringLiteral("mnuFind"))->trigger();
        auto* find = w.main.findChild<zarn::dlgFind*>(QStringLiteral("dlgFind"));
        find->txtFind()->setText(QStringLiteral("zorp"));
        find->chkMatchCase()->setChecked(false);
        find->chkWholeWord()->setChecked(false);
        constexpr int kSearches = 40;
        const Medians m = interleave(
            10,
            [&] {
                for (int i = 0; i < kSearches; ++i) {
                    find->dlgFind_FindNext();
                    QCoreApplication::processEvents();
                }
            },
            [&] {
                for (int i = 0; i < kSearches; ++i) {
                    QTextCursor c = bare->document()->find(QStringLiteral("zorp"), bare->textCursor());
                    if (c.isNull())
                        c = bare->document()->find(QStringLiteral("zorp"));
                    bare->setTextCursor(c);
                    QCoreApplication::processEvents();
                }
            },
            [](bool) {}, kSearches);
        found = w.editor().selText() == QStringLiteral("Zorp");
        return m;
    });
    state.counters["found"] = found;
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_FindNextInWindow10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The finder's Parse Current Doc ("action", case ignored, extended) on a
// 10 MB script in its shown window, rows listed and painted, beside a bare
// loop over a shown bare QPlainTextEdit's document: QTextDocument::find of
// the word, case ignored, noting each match's line.
void BM_FinderParseInWindow10MB(benchmark::State& state)
{
    int rows = 0;
    reportInterleaved(state, [&] {
        ShippedWindow w(scriptFile(10 * kMB));
        auto bare = bareLike(w.main, script(10 * kMB), false);
        showSized(bare.get(), w.editor().size());
        w.main.menus().action(QStringLiteral("mnuDBDialog"))->trigger();
        auto* finder = w.main.findChild<zarn::frmCmdSyntaxChecker*>(QStringLiteral("frmCmdSyntaxChecker"));
        finder->findChild<QLineEdit*>(QStringLiteral("txtInput"))->setText(QStringLiteral("action"));
        finder->findChild<QCheckBox*>(QStringLiteral("chkExtendResult"))->setChecked(true);
        std::vector<int> lines;
        return interleave(
            kRounds,
            [&] {
                finder->btnSearch1_Click();
                QCoreApplication::processEvents();
            },
            [&] {
                lines.clear();
                QTextDocument* d = bare->document();
                for (QTextCursor c = d->find(QStringLiteral("action")); !c.isNull();
                     c = d->find(QStringLiteral("action"), c))
                    lines.push_back(c.blockNumber());
                rows = int(lines.size());
                QCoreApplication::processEvents();
            });
    });
    state.counters["bare_matches"] = rows;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_FinderParseInWindow10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QApplication)
