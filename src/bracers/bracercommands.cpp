#include "bracercommands.h"

#include "bracers/bracerhost.h"
#include "bracers/bracertexts.h"
#include "bracers/modbracermatcher.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace zarn {

namespace {

// The editor stays locked for the whole check, whichever way it ends.
class LockGuard {
public:
    explicit LockGuard(BracerHost& host)
        : m_host(host)
    {
        m_host.setLocked(true);
    }
    ~LockGuard() { m_host.setLocked(false); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    BracerHost& m_host;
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

bool reportUnmatched(BracerHost& host, int at)
{
    host.select(at, 1);
    return MsgBox(bracers::mismatchText(), MsgStyle::OkCancelCritical, bracers::kMismatchTitle)
        == MsgAnswer::Ok;
}

void showSummary(BracerHost& host, int q, const bracers::CheckResult& counts)
{
    host.select(q, 0);
    MsgBox(bracers::summaryText(counts.curly, counts.round), MsgStyle::Ok, bracers::kSummaryTitle);
}

// The literal search, with the character being examined highlighted about
// thirty times a second rather than at every step.
bool checkWithProgress(BracerHost& host, int q, const QString& text, bracers::CheckResult& counts)
{
    InputGate gate;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPaint = -1000;
    const auto examine = [&](int l0) {
        if (clock.elapsed() - lastPaint >= 33) {
            lastPaint = clock.elapsed();
            host.select(q + l0, 1);
            QCoreApplication::processEvents();
        }
        return !gate.escaped();
    };
    const auto report = [&](int i0) {
        gate.setOpen(true);
        const bool goOn = reportUnmatched(host, q + i0);
        gate.setOpen(false);
        return goOn;
    };
    return bracers::checkBracersLiteral(text, examine, report, &counts);
}

// The tick has already flipped when the menu item runs this.
void mnuSelTxtBracerCheckFlag_Click(BracerHost& host)
{
    MsgBox(bracers::progressToggleText(host.showActiveProgress()), MsgStyle::OkInformation,
        bracers::kProgressToggleTitle);
}

} // namespace

// The matcher reads the tracked copy, one character per break: breaks are
// never bracers, so only the caret and the answer need converting.
void mnuMatchBracers_Click(BracerHost& host)
{
    ScriptDocument& doc = host.document();
    const int caret = host.selStart();
    const bracers::MatchOutcome m = bracers::MatchBracer(doc.rawView(), doc.toPosition(caret));
    switch (m.kind) {
    case bracers::MatchOutcome::Kind::Found:
        host.select(doc.toOffset(m.selStart), 1);
        break;
    case bracers::MatchOutcome::Kind::NotFound:
        MsgBox(bracers::kNoPartnerText, MsgStyle::Ok, kAppTitle);
        host.select(caret, 1);
        break;
    case bracers::MatchOutcome::Kind::Help:
        host.showInViewer(bracers::kCursorHelpCaption, bracers::cursorHelpText(), bracers::kCursorHelpFont,
            bracers::kCursorHelpFontSize, false, bracers::cursorHelpCaretSingleBreaks());
        break;
    }
}

void mnuFindBracer_Click(BracerHost& host, int index)
{
    ScriptDocument& doc = host.document();
    if (const auto at = bracers::FindNextBracer(doc.rawView(), doc.toPosition(host.selStart()), index))
        host.select(doc.toOffset(*at), 1);
}

void mnuSelTxtBracerCheck_Click(BracerHost& host)
{
    const int q = host.selStart();
    const QString text = host.document().text(q, host.selLength());
    if (text.isEmpty()) {
        MsgBox(bracers::kNoSelectionText, MsgStyle::Ok, bracers::kNoSelectionTitle);
        return;
    }
    LockGuard lock(host);
    bracers::CheckResult counts;
    if (host.showActiveProgress()) {
        if (!checkWithProgress(host, q, text, counts))
            return;
    } else {
        counts = bracers::checkBracers(text);
        if (!bracers::walkReports(counts, [&](int i0) { return reportUnmatched(host, q + i0); }))
            return;
    }
    showSummary(host, q, counts);
}

void installBracerCommands(CommandRegistry& registry, BracerHost& host)
{
    registry.registerCommand(QStringLiteral("mnuFindBracer0"), [&host] { mnuFindBracer_Click(host, 0); });
    registry.registerCommand(QStringLiteral("mnuFindBracer1"), [&host] { mnuFindBracer_Click(host, 1); });
    registry.registerCommand(QStringLiteral("mnuMatchBracers"), [&host] { mnuMatchBracers_Click(host); });
    registry.registerCommand(
        QStringLiteral("mnuSelTxtBracerCheckFlag"), [&host] { mnuSelTxtBracerCheckFlag_Click(host); });
    registry.registerCommand(
        QStringLiteral("mnuSelTxtBracerCheck"), [&host] { mnuSelTxtBracerCheck_Click(host); });
}

} // namespace zarn
