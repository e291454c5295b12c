/*
 * Drives the completion list, the syntax hint and the help viewer from the editor's keys, edits
 * and caret moves. keyDown steers an open list, keyPress notes whether the coming edit is a typed
 * word character, and afterEdit then opens, narrows or closes the list. entries() caches the
 * parsed help file; the list's model keeps a measured copy of it, and the rows index both, so a
 * reload closes the list and marks that copy stale. Accepting a row edits the document under
 * m_accepting, which keeps the handlers from reacting to that edit. Hints wait on a timer that
 * edits and caret moves restart.
 */
#include "tools/helpassist.h"

#include "document/filestore.h"
#include "document/plaintextcodec.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "tools/assisthost.h"
#include "tools/helpfile.h"
#include "tools/hint.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStaticText>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QVBoxLayout>
#include <utility>

namespace zarn {

namespace {

// Caps the height of the list and sets how far Page Up and Page Down move.
constexpr int kVisibleRows = 8;
constexpr int kHintPauseMs = 120;

// Windows that show beside the editor and never take the keyboard.
void neverActivates(QWidget* w)
{
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The caret's line of the text, which a long line shows in several blocks
// (the soft breaks between them are not in the text): its text to the caret,
// or to its end when `whole`.
struct CaretLine {
    int start = 0; // offset of the line's start
    int caret = 0; // in `text`
    QString text;
};

// Works in raw positions to find the line, then converts its start to a text offset once. If a
// line starts at 10 and the next at 16, the whole line is 16 - 1 - 10 = 5 characters, the break
// left out; with the caret at 13 the text to the caret is 3.
CaretLine caretLine(const ScriptDocument& doc, const QTextCursor& c, bool whole)
{
    const int line = doc.lineOf(c.block());
    const int from = doc.lineStart(line);
    const int caret = doc.rawPosition(c.position());
    // A line holds no break, so its positions and offsets run side by side.
    const int length = whole ? doc.lineStart(line + 1) - 1 - from : caret - from;
    const int start = doc.toOffset(from);
    return { start, caret - from, doc.text(start, length) };
}

} // namespace

// ---- the list -------------------------------------------------------------

// The rows a list shows, out of the help file's entries measured once: a
// key only swaps the indices, so its cost is the rows painted, not the file.
class CompletionModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setCatalogue(const std::vector<completion::Entry>& entries, std::optional<QChar> command)
    {
        // The rows are dropped along with the entries because they are indices into them. Clearing
        // m_measured makes the next measure() run even if the font is unchanged, as the new
        // entries have no widths yet.
        beginResetModel();
        m_rows.clear();
        m_all.clear();
        m_all.reserve(entries.size());
        for (const completion::Entry& e : entries) {
            Entry row;
            row.name = completion::typedName(e.name, command);
            row.syntax = completion::typedName(e.syntax, command);
            row.accessible = row.syntax.isEmpty() ? row.name : row.name + QStringLiteral(", ") + row.syntax;
            row.summary = e.summary;
            m_all.push_back(std::move(row));
        }
        m_measured = false;
        endResetModel();
    }

    // Widths in `font`, once per catalogue and font; whether anything was
    // measured.
    bool measure(const QFont& font)
    {
        // Has to run before setRows, which takes the name column from these widths.
        if (m_measured && font == m_font)
            return false;
        const QFontMetrics fm(font);
        // At least 1, because pad() divides by it.
        m_space = std::max(1, int(fm.horizontalAdvance(u' ')));
        for (Entry& e : m_all) {
            e.nameWidth = int(fm.horizontalAdvance(e.name));
            e.syntaxWidth = int(fm.horizontalAdvance(e.syntax));
            // The prepared texts were laid out in the old font, so each is rebuilt when it is next
            // painted.
            e.laidOut = false;
        }
        m_font = font;
        m_measured = true;
        return true;
    }

    // In place: rows past the new count go or come, the rest change their
    // data, so the view keeps its current row and lays out only the count.
    void setRows(const std::vector<int>& rows)
    {
        // Going from 5 rows to 3 announces the removal of rows 3 and 4; going from 3 to 5
        // announces their insertion. The view must hear of a count change through these pairs,
        // with m_rows altered between begin and end, before the contents are swapped below.
        const int before = int(m_rows.size());
        const int after = int(rows.size());
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            m_rows.resize(size_t(after));
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            m_rows.insert(m_rows.end(), rows.begin() + before, rows.end());
            endInsertRows();
        }
        // Only the rows present both before and after need comparing: added ones were just copied
        // from the new set.
        bool same = std::equal(rows.begin(), rows.begin() + std::min(before, after), m_rows.begin());
        m_rows = rows;
        // The column is as wide as the widest name shown, so it can change while the first rows
        // stay the same. That shifts the syntax text of all rows, hence the repaint even when
        // `same` held.
        const int column = std::exchange(m_nameColumn, 0);
        for (int i : m_rows)
            m_nameColumn = std::max(m_nameColumn, m_all[size_t(i)].nameWidth);
        same = same && column == m_nameColumn;
        if (!same && after > 0)
            emit dataChanged(index(0, 0), index(after - 1, 0));
    }

    // The widest of the rows as shown.
    int widest() const
    {
        int out = 0;
        for (int i : m_rows) {
            const Entry& e = m_all[size_t(i)];
            out = std::max(out, syntaxColumn() + e.syntaxWidth);
        }
        return out;
    }

    // Where the syntax lines start in a row.
    int syntaxColumn() const { return m_nameColumn + 3 * m_space; }

    // The row's texts laid out once, for painting.
    const QStaticText& nameText(int row) const { return prepared(row).nameText; }
    const QStaticText& syntaxText(int row) const { return prepared(row).syntaxText; }
    int syntaxWidth(int row) const { return entry(row).syntaxWidth; }
    const QString& syntax(int row) const { return entry(row).syntax; }

    const QStringList& summary(int row) const { return m_all[size_t(m_rows[size_t(row)])].summary; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        // The delegate paints from the prepared texts instead, so the roles here serve the view's
        // other readers, such as assistive tools.
        const Entry& e = entry(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // The syntax line in a column of its own beside the names.
            return QString(e.name + QString(pad(e), u' ') + e.syntax);
        case Qt::AccessibleTextRole:
            return e.accessible;
        case Qt::UserRole:
            return e.name;
        default:
            return {};
        }
    }

private:
    // The measured copy of a help entry. The static texts are mutable because they are filled from
    // const painting code, the first time the row is drawn.
    struct Entry {
        QString name; // as typed
        QString syntax;
        QString accessible;
        QStringList summary;
        int nameWidth = 0;
        int syntaxWidth = 0;
        mutable QStaticText nameText;
        mutable QStaticText syntaxText;
        mutable bool laidOut = false;
    };

    const Entry& entry(int row) const { return m_all[size_t(m_rows[size_t(row)])]; }
    const Entry& prepared(int row) const
    {
        // Lays a text out on first use only, so a large help file costs nothing for entries that
        // never come into view. The reference stays good until the next setCatalogue.
        const Entry& e = entry(row);
        if (!e.laidOut) {
            e.nameText = staticText(e.name);
            e.syntaxText = staticText(e.syntax);
            e.laidOut = true;
        }
        return e;
    }
    QStaticText staticText(const QString& text) const
    {
        QStaticText out(text);
        out.setTextFormat(Qt::PlainText);
        // Prepared for the untransformed painter in the measured font; a painter with another font
        // would have to lay the text out again.
        out.prepare(QTransform(), m_font);
        return out;
    }
    // With a name column of 80, a name 56 wide and spaces of 8, this gives (80 - 56) / 8 + 3 = 6
    // spaces; the widest name gets 3. The difference is never negative for a shown row, since the
    // column is the maximum over those rows.
    int pad(const Entry& e) const { return (m_nameColumn - e.nameWidth) / m_space + 3; }

    std::vector<Entry> m_all;
    std::vector<int> m_rows;
    QFont m_font;
    bool m_measured = false;
    int m_space = 1;
    int m_nameColumn = 0;
};

// Paints a row from the model's laid-out texts: a key repaints the rows
// shown without shaping their text again.
class CompletionDelegate : public QAbstractItemDelegate {
public:
    CompletionDelegate(const CompletionModel& model, QObject* parent)
        : QAbstractItemDelegate(parent)
        , m_model(model)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : option.state & QStyle::State_Active                                  ? QPalette::Active
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        p->save();
        p->setClipRect(option.rect);
        p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const int row = index.row();
        const int top = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
        const int left = option.rect.left() + kTextMargin;
        p->drawStaticText(left, top, m_model.nameText(row));
        // In a row from 0 to 399 with the syntax column at 104, the room is 399 - 3 - 3 - 104 =
        // 289. Syntax up to that width uses the prepared text; longer text is elided, which must
        // be laid out on each paint. A narrow row can make the room negative, so it is raised to 0
        // where it is used.
        const int room = option.rect.right() - kTextMargin - left - m_model.syntaxColumn();
        if (m_model.syntaxWidth(row) <= room)
            p->drawStaticText(left + m_model.syntaxColumn(), top, m_model.syntaxText(row));
        else
            p->drawText(QRect(left + m_model.syntaxColumn(), option.rect.top(), std::max(0, room),
                            option.rect.height()),
                Qt::AlignVCenter | Qt::AlignLeft,
                option.fontMetrics.elidedText(m_model.syntax(row), Qt::ElideRight, std::max(0, room)));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height matters most: the list asks for that of row 0, applies it to all rows and
        // sizes itself from it. The 4 extra pixels leave 2 above and 2 below the centred text.
        return { m_model.syntaxColumn(), option.fontMetrics.height() + 4 };
    }

    static constexpr int kTextMargin = 3;

private:
    const CompletionModel& m_model;
};

// The chosen entry's first lines, laid out once per text.
class HelpLines : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Text and font are the whole key of the cache; a colour change needs no new layout
        // because the pen is set on each paint.
        if (m_for != text() || m_font != font()) {
            m_for = text();
            m_font = font();
            m_lines.clear();
            // Splits at the same character with which showHelpOf joins the lines. Each becomes its
            // own static text and is stepped down by the line spacing below.
            for (const QString& line : m_for.split(u'\n')) {
                QStaticText t(line);
                t.setTextFormat(Qt::PlainText);
                t.prepare(QTransform(), m_font);
                m_lines.push_back(t);
            }
        }
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int step = fontMetrics().lineSpacing();
        int y = room.top();
        for (const QStaticText& line : m_lines) {
            p.drawStaticText(room.left(), y, line);
            y += step;
        }
    }

private:
    QString m_for;
    QFont m_font;
    std::vector<QStaticText> m_lines;
};

// A scroll bar drawn as its groove and slider: the style's shaded one costs
// more to paint than the rows it scrolls, and a key changes its range.
class FlatScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // Taken from the style so the drawn slider lies where the scroll bar's own mouse handling
        // expects it.
        const QRect slider
            = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.fillRect(slider.adjusted(2, 1, -2, -1), palette().color(QPalette::Mid));
    }
};

namespace {

// The list window as the bus sees it: hidden while closed, mapped or not.
class CompletionListAccessible : public QAccessibleWidget {
public:
    explicit CompletionListAccessible(CompletionList* w)
        : QAccessibleWidget(w)
    {
    }
    QAccessible::State state() const override
    {
        // withdraw() may leave the window mapped off the screen, where the base class would still
        // report it visible; isOpen() gives the real state.
        QAccessible::State s = QAccessibleWidget::state();
        if (!static_cast<const CompletionList*>(widget())->isOpen())
            s.invisible = true;
        return s;
    }
};

QAccessibleInterface* completionListAccessible(const QString& key, QObject* object)
{
    // Returning null for other classes lets Qt go on to its other factories. The class name check
    // is what makes the static_cast below valid.
    if (key == QLatin1String(CompletionList::staticMetaObject.className()))
        return new CompletionListAccessible(static_cast<CompletionList*>(object));
    return nullptr;
}

// Wayland places a tool tip beside its parent, never out of sight.
bool keepsMapped()
{
    // Where this is true, withdraw() parks the window off the screen instead of hiding it, which
    // spares mapping it again for the next list.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

CompletionList::CompletionList(QWidget* parent)
    : QWidget(parent)
    , m_model(new CompletionModel(this))
    , m_list(new QListView(this))
    , m_help(new HelpLines(this))
{
    // A static local runs its initialiser once per process, so further lists do not install the
    // factory again.
    static const bool factory = (QAccessible::installFactory(completionListAccessible), true);
    (void)factory;
    neverActivates(this);
    setObjectName(QStringLiteral("lstCompletion"));
    m_list->setObjectName(QStringLiteral("lstCompletionItems"));
    m_list->setAccessibleName(QStringLiteral("Completions"));
    m_list->setFocusPolicy(Qt::NoFocus);
    // Lets the view take one row's size for all of them instead of asking for each.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CompletionDelegate(*m_model, m_list));
    // The window draws the one border.
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBar(new FlatScrollBar(Qt::Vertical, m_list));
    m_help->setObjectName(QStringLiteral("lblCompletionHelp"));
    m_help->setTextFormat(Qt::PlainText);
    m_help->setWordWrap(false);
    m_help->setMargin(3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    layout->addWidget(m_help);
    // One click only moves the choice and its help text; a double click accepts. Neither takes the
    // focus from the editor.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_list, &QListView::doubleClicked, this,
        [this](const QModelIndex& index) { emit accepted(index.row()); });
}

CompletionList::~CompletionList() = default;

void CompletionList::setCatalogue(const std::vector<completion::Entry>& entries, std::optional<QChar> command)
{
    m_model->setCatalogue(entries, command);
}

void CompletionList::setRows(const std::vector<int>& rows)
{
    // Measuring comes first because the model's setRows reads the widths. The row height depends
    // on the font, so it is asked for again only when something was measured.
    const bool measured = m_model->measure(m_list->font());
    m_model->setRows(rows);
    if (measured || m_rowHeight <= 0)
        m_rowHeight = std::max(1, m_list->sizeHintForRow(0));
    // With rows of 20 pixels, 3 matches give 60 and 30 matches give 160, as the count stops at 8.
    const int height = m_rowHeight * std::min(kVisibleRows, int(rows.size())) + 2 * m_list->frameWidth();
    if (m_list->height() != height || m_list->minimumHeight() != height)
        m_list->setFixedHeight(height);
    // The 40 extra pixels leave space for the margins and the scroll bar. A widest row of 150
    // gives 190, raised to 240; 500 gives 540; 900 is held at 720.
    const int width = std::clamp(m_model->widest() + 40, 240, 720);
    if (minimumWidth() != width || maximumWidth() != width)
        setFixedWidth(width);
    // Comes before the size check because it sets the help text, and that changes the height the
    // window asks for.
    choose(0);
    // A window resize is a trip to the window system: only when it changes.
    if (sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize()) != size())
        adjustSize();
}

void CompletionList::present(QPoint at)
{
    // Moved before it is shown, so it does not appear at its old place first.
    if (pos() != at)
        move(at);
    const bool wasOpen = std::exchange(m_open, true);
    // A tool tip window shows above the others: no raise to ask for.
    if (!isVisible()) {
        show();
    } else if (!wasOpen) {
        // The window was still mapped off the screen, so no show event occurs and assistive tools
        // have to be told of its return here.
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

void CompletionList::withdraw()
{
    // The flag is cleared even if the window is not visible. A second call finds it false and
    // returns, so closeList can be called at any time.
    if (!std::exchange(m_open, false) || !isVisible())
        return;
    if (!keepsMapped()) {
        hide();
        return;
    }
    move(-32000, -32000);
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
}

int CompletionList::count() const
{
    return m_model->rowCount();
}

int CompletionList::currentRow() const
{
    return m_list->currentIndex().row();
}

void CompletionList::choose(int row)
{
    if (count() == 0)
        return;
    // Stops at both ends instead of wrapping: a step of -1 from row 0 stays on row 0, and a page
    // beyond the last row lands on the last.
    row = std::clamp(row, 0, count() - 1);
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    showHelpOf(row);
    // The keyboard stays in the editor: the bus hears of the row anyway
    // (nothing is sent while no bus listens).
    QAccessibleEvent focus(m_list, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(m_list, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
}

void CompletionList::step(int rows)
{
    choose(currentRow() + rows);
}

int CompletionList::pageRows() const
{
    // One row less than is shown, so a row stays in view as a reference: 8 or more rows move by 7,
    // 5 rows by 4. A single row still gives 1.
    return std::max(1, std::min(kVisibleRows, count()) - 1);
}

void CompletionList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // One pixel smaller because a one-pixel pen draws the right and bottom edges outside the given
    // rectangle. The line falls in the layout's margin of 1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CompletionList::showHelpOf(int row)
{
    const QStringList& lines = m_model->summary(row);
    m_help->setText(lines.join(u'\n'));
    // An entry without help hides the label, so the layout gives it no height.
    m_help->setVisible(!lines.isEmpty());
    m_help->setAccessibleName(lines.join(u' '));
}

// ---- completion, hints and help -----------------------------------------

HelpAssist::HelpAssist(AssistHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_list(new CompletionList(host.surface().window()))
    , m_hint(new QLabel(host.surface().window()))
{
    neverActivates(m_hint);
    m_hint->setObjectName(QStringLiteral("lblSyntaxHint"));
    m_hint->setTextFormat(Qt::RichText);
    m_hint->setMargin(3);
    m_hint->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid palette(dark); background: palette(base); }"));
    // Starting a running timer begins its wait again, so a burst of keys ends in a single
    // updateHint.
    m_hintTimer.setSingleShot(true);
    // Once the caret rests: a key in a long body never waits for the search.
    m_hintTimer.setInterval(kHintPauseMs);
    connect(&m_hintTimer, &QTimer::timeout, this, &HelpAssist::updateHint);
    connect(m_list, &CompletionList::accepted, this, &HelpAssist::accept);

    RichSurface& s = host.surface();
    ScriptDocument& doc = host.document();
    connect(&s, &RichSurface::KeyDown, this, &HelpAssist::keyDown);
    connect(&s, &RichSurface::KeyPress, this, &HelpAssist::keyPress);
    connect(&s, &QPlainTextEdit::cursorPositionChanged, this, &HelpAssist::caretMoved);
    connect(&s, &RichSurface::MouseDown, this, &HelpAssist::closeList);
    connect(&doc, &ScriptDocument::UserEdited, this, &HelpAssist::afterEdit);
    // The word's start and the hint's command are offsets into the old text and mean nothing in
    // the new one.
    connect(&doc, &ScriptDocument::contentAboutToBeReplaced, this, [this] {
        closeList();
        hideHint();
    });
    s.installEventFilter(this);
}

HelpAssist::~HelpAssist() = default;

// Governs only what appears by itself: completeWord does not look at this flag, and showHint
// overrides it.
void HelpAssist::setEnabled(bool on)
{
    m_enabled = on;
    if (!on) {
        closeList();
        hideHint();
    } else {
        m_hintTimer.start();
    }
}

bool HelpAssist::listShown() const
{
    return m_list->isOpen();
}

std::optional<QChar> HelpAssist::command() const
{
    const QString c = m_host.commandCharacter();
    // Only the first character of the setting counts; an empty one means there is no command
    // character, and just "@" remains as a prefix.
    return c.isEmpty() ? std::nullopt : std::optional<QChar>(c.at(0));
}

const std::vector<completion::Entry>& HelpAssist::entries()
{
    // Checks the file on each call and parses it only when its path, size or modification time
    // differs from the last read. The reference returned is to m_entries itself, so a later call
    // may change what it holds.
    const QString dir = m_host.helpDirPath();
    const QString path = dir.isEmpty() ? QString() : dir + QStringLiteral("/00CPhelp.txt");
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        m_path.clear();
        m_lines.clear();
        // Closing the list also clears m_rows, which must happen before the entries they point
        // into go away.
        if (!m_entries.empty()) {
            m_catalogueStale = true;
            closeList();
        }
        m_entries.clear();
        m_namesFor.reset();
        return m_entries;
    }
    if (path == m_path && info.size() == m_size && info.lastModified() == m_time)
        return m_entries;
    // Recorded before reading, so a file that cannot be read is not tried again on each key, only
    // once it changes.
    m_path = path;
    m_size = info.size();
    m_time = info.lastModified();
    QByteArray bytes;
    QString error;
    // Unreadable: no list, and the picker says why when asked.
    m_lines
        = filestore::readFile(path, &bytes, &error) ? helpfile::lines(decodeTextFile(bytes)) : QStringList();
    m_entries = completion::readEntries(m_lines);
    m_catalogueStale = true;
    closeList(); // its rows index the old entries
    m_namesFor.reset();
    // The map holds indices into m_entries; emptied here, it is rebuilt by the next updateHint.
    m_byTypedName.clear();
    return m_entries;
}

QString HelpAssist::lineBeforeCaret(int* lineStart) const
{
    CaretLine line = caretLine(m_host.document(), m_host.surface().textCursor(), false);
    *lineStart = line.start;
    return std::move(line.text);
}

// ---- keys ---------------------------------------------------------------

void HelpAssist::keyDown(KeyDownArgs& key)
{
    // Another handler has already taken the key.
    if (key.drop)
        return;
    // Cleared on each key down, so an edit counts as typed only if a KeyPress for this key sets it
    // again.
    m_keyPending = false;
    // Arrows and Enter on the keypad carry this modifier and would otherwise fail the comparisons
    // with NoModifier.
    const Qt::KeyboardModifiers mods = key.modifiers & ~Qt::KeypadModifier;
    if (listShown()) {
        switch (key.key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (mods != Qt::NoModifier)
                break;
            key.drop = true;
            if (key.key == Qt::Key_Up || key.key == Qt::Key_Down)
                m_list->step(key.key == Qt::Key_Up ? -1 : 1);
            else
                m_list->step(key.key == Qt::Key_PageUp ? -m_list->pageRows() : m_list->pageRows());
            return;
        case Qt::Key_Tab:
            if (mods != Qt::NoModifier)
                break;
            key.drop = true;
            accept(m_list->currentRow());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter accepts only what was asked for; else it breaks the line.
            if (m_onDemand && mods == Qt::NoModifier) {
                key.drop = true;
                accept(m_list->currentRow());
                return;
            }
            closeList();
            return;
        case Qt::Key_Escape:
            // Returns before the hint is looked at: with both showing, the first Escape closes the
            // list and a second one hides the hint.
            key.drop = true;
            closeList();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The key is not dropped, so the caret still moves.
            closeList();
            return;
        default:
            break;
        }
    }
    // The label carries the start of the command it describes. Keeping that value stops updateHint
    // from bringing the hint back while the caret stays in the same command.
    if (key.key == Qt::Key_Escape && m_hint->isVisible()) {
        // The hint goes; the key still steps back to the bracer.
        m_hintDismissed = m_hint->property("commandStart").toInt();
        hideHint();
    }
}

void HelpAssist::keyPress(const KeyPressArgs& key)
{
    // Backspace only widens a list that shows.
    m_keyPending = isWordChar(key.character) || (key.character == QChar(8) && listShown());
    // A space, ";" or "@" ends the word, so the list closes before the character arrives in the
    // text.
    if (listShown() && !m_keyPending)
        closeList();
}

void HelpAssist::afterEdit()
{
    // The edit comes from accept(), which has already closed the list.
    if (m_accepting)
        return;
    // Read and cleared at once, so one key press vouches for one edit. An undo or paste that
    // follows finds false, and closes an open list instead of narrowing it.
    const bool typed = std::exchange(m_keyPending, false);
    if (listShown()) {
        if (typed)
            narrow();
        else
            closeList();
    } else if (typed && m_enabled && !m_host.busy()) {
        int lineStart = 0;
        const QString line = lineBeforeCaret(&lineStart);
        if (const std::optional<completion::Word> w
            = completion::typedWord(line, command(), m_host.inNotation()))
            openList(*w, lineStart, false);
    }
    if (m_enabled)
        m_hintTimer.start();
}

void HelpAssist::caretMoved()
{
    if (listShown() && !m_accepting) {
        const RichSurface& s = m_host.surface();
        const int caret = s.selStart();
        // The extra 1 allows for a character just typed, as m_word changes only when narrow()
        // runs. For "@ab" starting at 10, positions 10 to 14 keep the list open.
        if (s.selLength() > 0 || caret < m_wordStart || caret > m_wordStart + m_word.size() + 1)
            closeList();
    }
    // The second test serves a hint forced by showHint while hints are off: once the caret moves,
    // updateHint runs without the force and hides it.
    if (m_enabled || m_hint->isVisible())
        m_hintTimer.start();
}

void HelpAssist::completeWord()
{
    // Does nothing under a modal dialog, unless the editor's own window is that dialog.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_host.surface().window())
        return;
    int lineStart = 0;
    const QString line = lineBeforeCaret(&lineStart);
    if (const std::optional<completion::Word> w
        = completion::wordOnDemand(line, command(), m_host.inNotation()))
        openList(*w, lineStart, true);
}

void HelpAssist::openList(const completion::Word& word, int lineStart, bool onDemand)
{
    // The file is looked at when a list opens; narrowing one keeps its entries.
    const std::vector<completion::Entry>& all = listShown() ? m_entries : entries();
    const std::vector<int> rows = completion::matching(all, word.text, command());
    // Also the way a narrowed list ends: no match left, or only the word already typed in full.
    if (!completion::worthShowing(all, rows, word.text, command())) {
        closeList();
        return;
    }
    // Kept as an offset in the document, not in the line, since caretMoved and accept compare and
    // select with it.
    m_wordStart = lineStart + word.start;
    m_word = word.text;
    m_onDemand = onDemand;
    m_rows = rows;
    const std::optional<QChar> cmd = command();
    // Names in the model are written with the command character, so a new character needs a refill
    // just as new entries do. This must come before setRows, because a refill empties the rows.
    if (m_catalogueStale || m_catalogueFor != cmd) {
        m_list->setCatalogue(all, cmd);
        m_catalogueStale = false;
        m_catalogueFor = cmd;
    }
    m_list->setRows(rows);
    RichSurface& s = m_host.surface();
    // Under the word's start, so narrowing never moves the window.
    QTextCursor wordCursor = s.textCursor();
    wordCursor.setPosition(m_host.document().toViewPosition(m_wordStart, OffsetMap::Inside::After));
    const QRect caret = s.cursorRect(wordCursor);
    QPoint at = s.viewport()->mapToGlobal(caret.bottomLeft() + QPoint(0, 2));
    if (const QScreen* screen = s.screen()) {
        const QRect room = screen->availableGeometry();
        // Relies on setRows having fixed the height already. With the screen's bottom at 1079, a
        // list 160 high at 1000 would reach 1160; if the line's top is at 980, it goes to 980 -
        // 160 - 2 = 818 instead.
        if (at.y() + m_list->height() > room.bottom())
            at.setY(s.viewport()->mapToGlobal(caret.topLeft()).y() - m_list->height() - 2);
        at.setX(std::min(at.x(), room.right() - m_list->width()));
    }
    m_list->present(at);
}

void HelpAssist::narrow()
{
    int lineStart = 0;
    const QString line = lineBeforeCaret(&lineStart);
    const std::optional<QChar> cmd = command();
    // The word is read by the rule the list was opened with; the stricter typedWord would close a
    // list that was asked for on a bare word.
    const std::optional<completion::Word> w = m_onDemand
        ? completion::wordOnDemand(line, cmd, m_host.inNotation())
        : completion::typedWord(line, cmd, m_host.inNotation());
    // A different start means the caret is now in another word, which this list was not opened
    // for.
    if (!w || lineStart + w->start != m_wordStart) {
        closeList();
        return;
    }
    openList(*w, lineStart, m_onDemand);
}

void HelpAssist::closeList()
{
    m_list->withdraw();
    // With no rows left, a late accept() finds its row out of range and does nothing.
    m_rows.clear();
    m_onDemand = false;
}

void HelpAssist::accept(int row)
{
    // Also turns away -1, which currentRow() gives when nothing is current.
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    // Copied while m_rows is still filled, as closeList() below empties it.
    const completion::Entry entry = m_entries[size_t(m_rows[size_t(row)])];
    const QString item = completion::typedName(entry.name, command());
    RichSurface& s = m_host.surface();
    // The word ends at the caret: with m_wordStart at 10 and "@ab" typed, this is 13 and the
    // selection below covers 3 characters.
    const int end = s.selStart();
    {
        // Replacing the text triggers afterEdit and caretMoved; the guard makes both leave the
        // list alone and is undone at the end of the block.
        const QScopedValueRollback<bool> guard(m_accepting, true);
        closeList();
        m_host.setRecordUndo(true);
        // The word and the item are one edit, so one undo takes it back.
        s.select(m_wordStart, end - m_wordStart);
        // The picker's slot rule reads the file's literal "/".
        m_host.document().setNextEditColor(m_host.colorSlot(helpfile::slotOfItem(entry.name)));
        s.setSelText(item);
        // For "@abort()" put in at 10, the caret goes to 10 + 7 = 17, between the parentheses,
        // ready for the arguments.
        s.select(m_wordStart + completion::caretInItem(item), 0);
        m_host.markChanged();
    }
    // afterEdit returned early under the guard, so the hint for the inserted item is requested
    // here.
    m_hintTimer.start();
}

// ---- hints and help -------------------------------------------------------

void HelpAssist::showHint()
{
    // Forgets an earlier Escape, so asking for the hint brings it back even in the same command.
    // The force lasts only for this one direct call.
    m_hintDismissed = -1;
    m_hintForced = true;
    updateHint();
    m_hintForced = false;
}

void HelpAssist::hideHint()
{
    m_hint->hide();
}

void HelpAssist::updateHint()
{
    // The call to entries() also refreshes m_entries and the map's state, which the lines below
    // depend on.
    if ((!m_enabled && !m_hintForced) || entries().empty()) {
        hideHint();
        return;
    }
    const std::optional<QChar> cmd = command();
    // The keys are names as typed, so another command character makes them all wrong even if the
    // file is the same.
    if (m_namesFor != cmd || m_byTypedName.isEmpty()) {
        m_byTypedName.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_byTypedName.insert(completion::typedName(m_entries[i].name, cmd), int(i));
        m_namesFor = cmd;
    }
    ScriptDocument& doc = m_host.document();
    RichSurface& s = m_host.surface();
    const auto [front, back] = doc.rawPieces();
    const std::optional<hint::Place> place = hint::placeAt(front, back, doc.toPosition(s.selStart()), cmd,
        [this](const QString& name) { return m_byTypedName.contains(name); });
    if (!place) {
        // Leaving the command ends the dismissal; returning to it later shows the hint again.
        m_hintDismissed = -1;
        hideHint();
        return;
    }
    if (place->commandStart == m_hintDismissed) {
        hideHint();
        return;
    }
    const completion::Entry& e = m_entries[size_t(m_byTypedName.value(place->command))];
    // An entry without a syntax line is shown by its name.
    const QString syntax = completion::typedName(e.syntax.isEmpty() ? e.name : e.syntax, cmd);
    const std::optional<std::pair<int, int>> span = hint::groupSpan(syntax, place->group);
    QString html;
    // The pair is a start and a length: (6, 3) marks characters 6 to 8 and resumes at 9. Each part
    // is escaped on its own because the label reads rich text, and a "<" in the syntax would
    // otherwise start a tag.
    if (span)
        html = syntax.left(span->first).toHtmlEscaped() + QStringLiteral("<b><u>")
            + syntax.mid(span->first, span->second).toHtmlEscaped() + QStringLiteral("</u></b>")
            + syntax.mid(span->first + span->second).toHtmlEscaped();
    else
        html = syntax.toHtmlEscaped();
    m_hint->setText(html);
    m_hint->setAccessibleName(syntax);
    m_hint->setAccessibleDescription(span
            ? QStringLiteral("Group %1: %2").arg(place->group + 1).arg(syntax.mid(span->first, span->second))
            : QString());
    // Read back by keyDown when Escape dismisses the hint.
    m_hint->setProperty("commandStart", place->commandStart);
    m_hint->setProperty("marked", span ? syntax.mid(span->first, span->second) : QString());
    // The height must be final before the move, since the hint is placed above the caret's line by
    // that height. Near the top of the screen it stops at 0.
    m_hint->adjustSize();
    const QRect caret = s.cursorRect();
    const QPoint top = s.viewport()->mapToGlobal(caret.topLeft());
    m_hint->move(top.x(), std::max(0, top.y() - m_hint->height() - 2));
    m_hint->show();
}

void HelpAssist::helpForWord()
{
    // Takes the whole line because the word may go on after the caret. In "set @abort()" with the
    // caret at 7, the loops give 5 to 10 and the "@" moves the start to 4, so the word is
    // "@abort".
    const CaretLine caret = caretLine(m_host.document(), m_host.surface().textCursor(), true);
    const QString& line = caret.text;
    int from = caret.caret;
    int to = from;
    while (from > 0 && isWordChar(line.at(from - 1)))
        --from;
    while (to < line.size() && isWordChar(line.at(to)))
        ++to;
    const std::optional<QChar> cmd = command();
    if (from > 0 && (line.at(from - 1) == u'@' || (cmd && line.at(from - 1) == *cmd)))
        --from;
    const QString word = line.mid(from, to - from);
    // Called before m_lines is used, so the entries and the help text come from the same read of
    // the file.
    const std::vector<completion::Entry>& all = entries();
    for (const completion::Entry& e : all) {
        const QString name = completion::typedName(e.name, cmd);
        // The second comparison finds "@abort()" from "@abort", as the word never includes
        // parentheses. Unlike completion, letter case counts here.
        if (!word.isEmpty() && (name == word || name == word + QStringLiteral("()"))) {
            m_host.showInViewer(QStringLiteral("Zarn Edit - ") + e.name, helpfile::helpText(m_lines, e.name),
                QStringLiteral("Courier New"), 9);
            return;
        }
    }
    m_host.showStatus(QStringLiteral("No help for ") + word);
}

bool HelpAssist::eventFilter(QObject* watched, QEvent* event)
{
    // The list and hint are windows of their own and would stay on screen after the editor lost
    // the focus or was hidden. The event is passed on, so the surface still handles it.
    if (watched == &m_host.surface()
        && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) {
        closeList();
        hideHint();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zarn
