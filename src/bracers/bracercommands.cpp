#include "bracercommands.h"

#include "app/frmmain.h"
#include "app/frmpopup.h"
#include "bracers/bracertexts.h"
#include "bracers/modbracermatcher.h"
#include "platform/prompter.h"
#include "platform/rtfmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>

namespace zarn {

namespace {

const QString kFlag = QStringLiteral("mnuSelTxtBracerCheckFlag");

// The editor stays locked for the whole check, whichever way it ends.
class LockGuard {
public:
    explicit LockGuard(rtfMain& rtf)
        : m_rtf(rtf)
    {
        m_rtf.setLocked(true);
    }
    ~LockGuard() { m_rtf.setLocked(false); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    rtfMain& m_rtf;
};

// While the check shows its progress, user input is swallowed so no other
// command can run in between; Escape asks the check to stop.
class InputGate : public QObject {
public:
    InputGate() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool escaped() const { return m_escaped; }
    // Open while a report box asks: it needs the keyboard and mouse.
    void setOpen(bool open) { m_open = open; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (m_open)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                m_escaped = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close: // closing waits for the check; Escape ends it
            return true;
        default:
            return false;
        }
    }

private:
    bool m_escaped = false;
    bool m_open = false;
};

bool reportUnmatched(rtfMain& rtf, int at)
{
    rtf.select(at, 1);
    return MsgBox(bracers::mismatchText(), MsgStyle::OkCancelCritical, bracers::kMismatchTitle)
        == MsgAnswer::Ok;
}

void showSummary(rtfMain& rtf, int q, const bracers::CheckResult& counts)
{
    rtf.setSelStart(q);
    MsgBox(bracers::summaryText(counts.curly, counts.round), MsgStyle::Ok, bracers::kSummaryTitle);
}

// The literal search, with the character being examined highlighted about
// thirty times a second rather than at every step.
bool checkWithProgress(rtfMain& rtf, int q, const QString& text, bracers::CheckResult& counts)
{
    InputGate gate;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPaint = -1000;
    const auto examine = [&](int l0) {
        if (clock.elapsed() - lastPaint >= 33) {
            lastPaint = clock.elapsed();
            rtf.select(q + l0, 1);
            QCoreApplication::processEvents();
        }
        return !gate.escaped();
    };
    const auto report = [&](int i0) {
        gate.setOpen(true);
        const bool goOn = reportUnmatched(rtf, q + i0);
        gate.setOpen(false);
        return goOn;
    };
    return bracers::checkBracersLiteral(text, examine, report, &counts);
}

// The tick has already flipped when the menu item runs this.
void confirmProgressFlag(frmMain& main)
{
    MsgBox(bracers::progressToggleText(main.isChecked(kFlag)), MsgStyle::OkInformation,
        bracers::kProgressToggleTitle);
}

} // namespace

void MatchBracer(frmMain& main)
{
    rtfMain& rtf = *main.rtf();
    const int caret = rtf.selStart();
    const bracers::MatchOutcome m = bracers::MatchBracer(rtf.text(), caret);
    switch (m.kind) {
    case bracers::MatchOutcome::Kind::Found:
        rtf.select(m.selStart, 1);
        break;
    case bracers::MatchOutcome::Kind::NotFound:
        MsgBox(bracers::kNoPartnerText, MsgStyle::Ok, kAppTitle);
        rtf.select(caret, 1);
        break;
    case bracers::MatchOutcome::Kind::Help:
        main.popUp().showText(bracers::kCursorHelpCaption, bracers::cursorHelpText(),
            bracers::kCursorHelpFont, bracers::kCursorHelpFontSize, false,
            bracers::cursorHelpCaretSingleBreaks());
        break;
    }
}

void FindNextBracer(frmMain& main, int direction)
{
    rtfMain& rtf = *main.rtf();
    if (const auto at = bracers::FindNextBracer(rtf.text(), rtf.selStart(), direction))
        rtf.select(*at, 1);
}

void CheckSelectedBracers(frmMain& main)
{
    rtfMain& rtf = *main.rtf();
    const QString text = rtf.selText();
    if (text.isEmpty()) {
        MsgBox(bracers::kNoSelectionText, MsgStyle::Ok, bracers::kNoSelectionTitle);
        return;
    }
    const int q = rtf.selStart();
    LockGuard lock(rtf);
    bracers::CheckResult counts;
    if (main.isChecked(kFlag)) {
        if (!checkWithProgress(rtf, q, text, counts))
            return;
    } else {
        counts = bracers::checkBracers(text);
        if (!bracers::walkReports(counts, [&](int i0) { return reportUnmatched(rtf, q + i0); }))
            return;
    }
    showSummary(rtf, q, counts);
}

void installBracerCommands(frmMain& main)
{
    QMenu* tools = main.menu(QStringLiteral("mnuTools"));
    tools->addSeparator();
    main.addMenuItem(tools, QStringLiteral("mnuFindBracer0"),
        QStringLiteral("Find Next Bracer (reverse)     Ctrl+["), {}, [&main] { FindNextBracer(main, 0); });
    main.addMenuItem(tools, QStringLiteral("mnuFindBracer1"),
        QStringLiteral("Find Next Bracer (forward)     Ctrl+]"), {}, [&main] { FindNextBracer(main, 1); });
    main.addMenuItem(tools, QStringLiteral("mnuMatchBracers"),
        QStringLiteral("Find Matching Bracer              Ctrl+\\"), {}, [&main] { MatchBracer(main); });
    main.addToggleItem(tools, kFlag, QStringLiteral("Show Active Progress (slower)"),
        QKeySequence(QStringLiteral("Shift+F12")), true, [&main] { confirmProgressFlag(main); });
    main.addMenuItem(tools, QStringLiteral("mnuSelTxtBracerCheck"),
        QStringLiteral("Selected Text Bracer Check"), QKeySequence(QStringLiteral("F12")),
        [&main] { CheckSelectedBracers(main); });

    QObject::connect(main.rtf(), &rtfMain::KeyDown, &main, [&main](KeyDownArgs& k) {
        if (!(k.modifiers & Qt::ControlModifier) || (k.modifiers & (Qt::AltModifier | Qt::ShiftModifier)))
            return;
        if (k.key == Qt::Key_Backslash)
            MatchBracer(main);
        else if (k.key == Qt::Key_BracketLeft)
            FindNextBracer(main, 0);
        else if (k.key == Qt::Key_BracketRight)
            FindNextBracer(main, 1);
        else
            return;
        k.drop = true;
    });
}

} // namespace zarn
