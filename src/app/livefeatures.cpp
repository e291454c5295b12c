/*
 * Keeps a list of bracer problems in step with the document and shows it as wavy marks, a count in
 * a status panel and a tool window. An edit first only moves the known problems and restarts a
 * one-shot timer; when that runs out, checkNow reads the text again and showProblems passes the
 * result on. Commands that need exact positions run a waiting check at once. Live colouring is
 * handed to m_colors, and only its switch, scheme changes and stored option pass through here.
 * readOptions works by triggering menu actions, so those must exist before it is called.
 */
#include "app/livefeatures.h"

#include "bracers/bracerplaces.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"
#include "platform/richsurface.h"
#include "platform/statusbar.h"
#include "settings/extrasettings.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTextCursor>

namespace zarn {

namespace {

// The list of the Problems window; Enter or a double-click goes to one.
class ProblemsList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Set by the window's owner; while it is empty, Enter falls through to the list's own
    // handling.
    std::function<void(int row)> go;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Returning here keeps the base class from also emitting itemActivated for the same key
        // press, which would make the jump twice.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 && go) {
            go(currentRow());
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

} // namespace

// m_colors is built from references held in m_parts, so m_parts has to stay declared before it in
// the class.
LiveFeatures::LiveFeatures(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_colors(m_parts.doc, m_parts.colors, this)
{
    // Each start() begins the delay again, so a run of quick edits ends in one check after the
    // last of them.
    m_check.setSingleShot(true);
    m_check.setInterval(kCheckDelayMs);
    connect(&m_check, &QTimer::timeout, this, &LiveFeatures::checkNow);
    connect(&m_parts.doc, &ScriptDocument::changed, this, &LiveFeatures::onChanged);
    QLabel* panel = m_parts.status.panel(kPanel);
    // As wide as its widest text in its own font, so no count is clipped and
    // a new one never lays the bar out again.
    m_parts.status.setPanelFixedWidth(
        kPanel, panel->fontMetrics().horizontalAdvance(QStringLiteral("99999 problems")) + 12);
    m_parts.status.setPanelToolTip(kPanel, QStringLiteral("Problems: click or press F8 for the next one"));
    panel->setAccessibleName(QStringLiteral("No problems"));
    connect(&m_parts.status, &StatusBar::PanelClick, this, [this](int index) {
        if (index == kPanel)
            goToProblem(true);
    });
    // Text that is already in the document gets its first check this way, without waiting for an
    // edit.
    m_check.start();
}

// Looked up by object name on each call; null when the window has no such action, which callers
// must test for.
QAction* LiveFeatures::action(const char* name) const
{
    return m_parts.window.findChild<QAction*>(QString::fromLatin1(name));
}

void LiveFeatures::installCommands(CommandRegistry& registry)
{
    // The state is taken from the action's tick, not flipped here, so running the command twice
    // with the same tick changes nothing.
    registry.registerCommand(QStringLiteral("mnuLiveColors"), [this] {
        if (QAction* a = action("mnuLiveColors"))
            m_colors.setEnabled(a->isChecked());
    });
    registry.registerCommand(QStringLiteral("mnuShowProblems"), [this] {
        if (QAction* a = action("mnuShowProblems"))
            setShowProblems(a->isChecked());
    });
    registry.registerCommand(QStringLiteral("mnuProblems"), [this] { openWindow(); });
    registry.registerCommand(QStringLiteral("mnuNextProblem"), [this] { goToProblem(true); });
    registry.registerCommand(QStringLiteral("mnuPreviousProblem"), [this] { goToProblem(false); });
}

void LiveFeatures::readOptions(const ExtraSettings& extra)
{
    // An option without a stored value counts as off for live colours and on for problems.
    // Triggering flips the tick and takes the same path as a click in the menu, so it is done only
    // where the stored value and the tick differ.
    QAction* live = action("mnuLiveColors");
    if (live && extra.toggle(u"LiveColours", false) != live->isChecked())
        live->trigger();
    QAction* show = action("mnuShowProblems");
    if (show && extra.toggle(u"ShowProblems", true) != show->isChecked())
        show->trigger();
}

void LiveFeatures::writeOptions(ExtraSettings& extra) const
{
    extra.setToggle(QStringLiteral("LiveColours"), m_colors.isEnabled());
    extra.setToggle(QStringLiteral("ShowProblems"), m_showProblems);
}

void LiveFeatures::schemeChanged()
{
    // The marks are drawn in the operator colour, which showProblems asks for anew each time, so
    // they must be sent again after a scheme change.
    m_colors.schemeChanged();
    showProblems();
}

void LiveFeatures::onChanged(const DocumentChange& change)
{
    if (!m_showProblems)
        return;
    // Old offsets mean nothing in a wholly replaced text; after an ordinary edit they can be moved
    // by what was removed and added.
    if (change.wholeContent)
        m_problems.clear();
    else
        m_problems.followEdit(change.raw.position, change.raw.removed, change.raw.added);
    // The window's lines are read again when the check comes: reading every
    // problem's line and column is a pass over the text, too much for a key.
    showProblems(Refresh::Edited);
    m_check.start();
}

void LiveFeatures::checkNow()
{
    // Callers also come here directly, and a timer left running would repeat the same check.
    m_check.stop();
    if (!m_showProblems)
        return;
    const auto [front, back] = m_parts.doc.rawPieces();
    m_problems.check(front, back);
    showProblems();
}

void LiveFeatures::setShowProblems(bool on)
{
    // Set before checkNow, which returns at once while the flag is off. Switching off empties the
    // list first, so that showProblems takes away the marks and the count as well.
    m_showProblems = on;
    if (on)
        checkNow();
    else
        m_problems.clear();
    showProblems();
    if (!on && m_window)
        m_window->close();
}

void LiveFeatures::showProblems(Refresh refresh)
{
    std::vector<int> marks;
    marks.reserve(m_problems.list().size());
    for (const bracers::Problem& p : m_problems.list())
        marks.push_back(p.position);
    m_parts.view.setWavyMarks(std::move(marks), m_parts.operatorColor(), refresh == Refresh::Edited);
    const QString count = m_problems.countText();
    m_parts.status.setPanelText(kPanel, count);
    // A changed name is told to a screen reader.
    const QString name = count.isEmpty() ? QStringLiteral("No problems") : count;
    QLabel* panel = m_parts.status.panel(kPanel);
    // Compared first, so that typing which leaves the count alone is not announced over and over.
    if (panel->accessibleName() != name)
        panel->setAccessibleName(name);
    // A hidden window is skipped, since openWindow fills it before showing it.
    if (refresh == Refresh::All && m_window && m_window->isVisible())
        fillWindow();
}

QString LiveFeatures::messageOf(int index) const
{
    // places() gives its entries in the order of the problem list, so one index serves both. The
    // index must be in range; goTo has tested it by then.
    const auto [front, back] = m_parts.doc.rawPieces();
    const bracers::BracerPlace at = m_problems.places(front, back)[size_t(index)];
    return bracers::problemText(at.line, at.column, at.bracer);
}

void LiveFeatures::goTo(int index)
{
    // After an edit the window keeps its old lines until the next check, so a row chosen there may
    // no longer have a problem behind it.
    if (index < 0 || index >= int(m_problems.list().size()))
        return;
    // Before the bracer in the block that shows it, not at the end of the
    // block above when a soft break comes just before it.
    QTextCursor c = m_parts.view.textCursor();
    c.setPosition(
        m_parts.doc.viewPosition(m_problems.list()[size_t(index)].position, OffsetMap::Inside::After));
    m_parts.view.setTextCursor(c);
    m_parts.status.setPanelText(1, messageOf(index));
    m_parts.view.setFocus();
}

void LiveFeatures::goToProblem(bool forward)
{
    // A running timer means the list has only been shifted along since the last edit; checking now
    // makes the jump use the text as it stands.
    if (m_check.isActive())
        checkNow();
    // Problems are kept as raw offsets, so the caret's view position is converted before the
    // search, and goTo converts the found one back.
    goTo(m_problems.next(m_parts.doc.rawPosition(m_parts.view.textCursor().position()), forward));
}

void LiveFeatures::openWindow()
{
    // Built at the first call and used again later; the main window is its parent and deletes it.
    if (!m_window) {
        auto* list = new ProblemsList(&m_parts.window);
        list->setWindowFlags(Qt::Tool);
        list->setObjectName(QStringLiteral("frmProblems"));
        list->setWindowTitle(QStringLiteral("Problems"));
        list->setAccessibleName(QStringLiteral("Problems"));
        list->resize(420, 200);
        list->go = [this](int row) { goTo(row); };
        connect(list, &QListWidget::itemActivated, this,
            [this, list](QListWidgetItem* item) { goTo(list->row(item)); });
        m_window = list;
        m_parts.registerToolWindow(QStringLiteral("frmProblems"), list);
    }
    if (m_check.isActive())
        checkNow();
    fillWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void LiveFeatures::fillWindow()
{
    const auto [front, back] = m_parts.doc.rawPieces();
    QStringList lines;
    for (const bracers::BracerPlace& at : m_problems.places(front, back))
        lines << bracers::problemText(at.line, at.column, at.bracer);
    // clear() loses the current row, so it is noted first and then held to the new list: row 5
    // with three lines left becomes 2, and -1 becomes 0. The empty list has to leave before the
    // clamp, whose upper bound would be -1.
    const int row = m_window->currentRow();
    m_window->clear();
    m_window->addItems(lines);
    if (lines.isEmpty())
        return;
    m_window->setCurrentRow(std::clamp(row, 0, int(lines.size()) - 1));
}

} // namespace zarn
