#include "app/frmmain.h"
#include "colorizer/colorscan.h"
#include "common/interleave.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qsizetype kMB = 1024 * 1024;
constexpr int kRounds = 15;

using zarnbench::interleave;
using zarnbench::Medians;
using zarnbench::reportInterleaved;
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

// The script as a bare QPlainTextEdit holds it: one '\n' per break.
QString plainScript(qsizetype size)
{
    QString text = script(size);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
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

// The document with its view, as the editor has them (the view gives the
// document its layout).
struct Surface {
    zarn::ScriptDocument doc;
    zarn::RichSurface view { doc };
};

std::vector<zarn::ColorSpan> tokenRuns(const QString& text)
{
    const auto runs = zarn::colorizer::scan(text, 1, int(text.size()), u"/");
    std::vector<zarn::ColorSpan> spans;
    spans.reserve(runs.size());
    for (const auto& r : runs)
        spans.push_back({ r.start, r.length, zarn::ColorValue(int(r.slot) * 0x202020) });
    return spans;
}

// Position in a bare widget's text of each offset of the CR LF text.
std::vector<int> bareBreaksBefore(const QString& text)
{
    std::vector<int> breaksBefore(size_t(text.size()) + 1);
    for (qsizetype i = 0, n = 0; i <= text.size(); ++i) {
        breaksBefore[size_t(i)] = int(n);
        if (i < text.size() && text[i] == QLatin1Char('\n'))
            ++n;
    }
    return breaksBefore;
}

// The runs merged one by one into a bare widget's document in one edit block.
void mergeLoop(
    QTextDocument* doc, const std::vector<zarn::ColorSpan>& spans, const std::vector<int>& breaksBefore)
{
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const auto& span : spans) {
        QTextCharFormat f;
        f.setForeground(QColor::fromRgb(span.color));
        const int a = span.start, b = span.start + span.length;
        c.setPosition(a - breaksBefore[size_t(a)]);
        c.setPosition(b - breaksBefore[size_t(b)], QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

// A bare widget holding the script with the token colours.
std::unique_ptr<QPlainTextEdit> colouredBare(qsizetype size)
{
    auto w = std::make_unique<QPlainTextEdit>();
    w->setPlainText(plainScript(size));
    const QString& text = script(size);
    mergeLoop(w->document(), tokenRuns(text), bareBreaksBefore(text));
    return w;
}

// ---- typing -------------------------------------------------------------

constexpr int kPairsPerSample = 25;

void showAtMiddle(QPlainTextEdit& w, QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    QTextCursor c = w.textCursor();
    c.setPosition(w.document()->characterCount() / 2);
    w.setTextCursor(c);
    QCoreApplication::processEvents();
}

// The window under test becomes the active one, untimed. The first key
// after the switch costs many times a later one, so it is typed here too.
void focusOn(QPlainTextEdit& w, QWidget* window)
{
    window->activateWindow();
    w.setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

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
// The baseline widget gets the size of ours, so both paint the same area.
Medians typeInterleaved(QPlainTextEdit& ours, QWidget* oursWindow, QPlainTextEdit& base, QWidget* baseWindow)
{
    showAtMiddle(ours, oursWindow, QSize(800, 600));
    showAtMiddle(base, baseWindow, ours.size());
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

void BM_LoadFile10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        const QString path = scriptFile(10 * kMB);
        const QString text = plainScript(10 * kMB);
        Surface s;
        QPlainTextEdit bare;
        return interleave(
            kRounds, [&] { s.doc.loadFile(path); }, [&] { bare.setPlainText(text); });
    });
}
BENCHMARK(BM_LoadFile10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
// whose positions are known.
void BM_ColorRuns1MB(benchmark::State& state)
{
    const QString& text = script(kMB);
    const auto spans = tokenRuns(text);
    reportInterleaved(state, [&] {
        Surface s;
        s.doc.setText(text);
        QPlainTextEdit bare;
        bare.setPlainText(plainScript(kMB));
        const auto breaksBefore = bareBreaksBefore(text);
        return interleave(
            kRounds, [&] { s.doc.applyColorRuns(spans); },
            [&] { mergeLoop(bare.document(), spans, breaksBefore); });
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

// The whole window, opened as the program opens a file: each key is recorded
// in the undo history.
void BM_KeyPressRecordingUndo10MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(10 * kMB) } });
        QPlainTextEdit bare;
        bare.setPlainText(plainScript(10 * kMB));
        return typeInterleaved(main.editor(), &main, bare, &bare);
    });
}
BENCHMARK(BM_KeyPressRecordingUndo10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

zarn::PlainLook lookOf(const zarn::frmMain& main)
{
    return { main.fontName(), double(main.fontSize()), main.colorSlot(0) };
}

// Colorize All in the offscreen window, beside opening the same script in
// another window.
void BM_ColorizeAllWindow1MB(benchmark::State& state)
{
    reportInterleaved(state, [] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        const QString path = scriptFile(kMB);
        zarn::frmMain colouring(zarn::StartupOptions { dir.dir.path(), { path } });
        zarn::frmMain loading(zarn::StartupOptions { dir.dir.path(), {} });
        for (zarn::frmMain* w : { &colouring, &loading }) {
            w->resize(800, 600);
            w->show();
        }
        QCoreApplication::processEvents();
        return interleave(
            kRounds,
            [&] {
                colouring.ColorizeIt(1, colouring.document().length());
                QCoreApplication::processEvents();
            },
            [&] {
                loading.document().loadFile(path, lookOf(loading));
                QCoreApplication::processEvents();
            },
            [&](bool isOurs) {
                // Every Colorize All starts from the script as opened.
                if (isOurs) {
                    colouring.document().loadFile(path, lookOf(colouring));
                    QCoreApplication::processEvents();
                }
            });
    });
}
BENCHMARK(BM_ColorizeAllWindow1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Typing right after a Colorize All (every token its own format run), beside
// a bare widget holding the same colours.
void BM_KeyPressAfterColorize(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    reportInterleaved(state, [&] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(size) } });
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

// The same window beside a bare widget over an exact copy of its document
// (same fragments, fonts and colours): what the key path itself adds.
void BM_KeyPressAfterColorizeVsClone(benchmark::State& state)
{
    const qsizetype size = state.range(0) * kMB;
    reportInterleaved(state, [&] {
        ProgramDir dir;
        zarn::ScriptedPrompter prompter;
        zarn::frmMain main(zarn::StartupOptions { dir.dir.path(), { scriptFile(size) } });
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
        cf.setForeground(QColor(zarn::redOf(*f.color), zarn::greenOf(*f.color), zarn::blueOf(*f.color)));
    return cf;
}

// A coloured script saved as rich text and opened again, beside a bare widget
// built from the same runs (what holding them costs Qt, without reading RTF).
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
        QPlainTextEdit bare;
        return interleave(
            kRounds, [&] { s.doc.loadFile(path); },
            [&] {
                bare.clear();
                QTextCursor c(bare.document());
                c.beginEditBlock();
                for (const zarn::RichRun& r : runs.runs)
                    c.insertText(runs.text.mid(r.start, r.length), charFormat(r.format));
                c.endEditBlock();
            });
    });
    state.counters["rtf_MiB"] = double(QFileInfo(path).size()) / kMB;
}
BENCHMARK(BM_LoadColouredRtf1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
