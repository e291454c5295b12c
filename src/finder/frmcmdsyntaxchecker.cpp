/*
 * Runs the finder window and the table model behind its list. A search button takes the document's
 * text, passes it to the functions in finder, and hands text and rows together to FinderModel,
 * since the rows are offsets into that very text. The window then sets m_searched, fits the
 * columns and refreshes the Go to Position button, in that order, because the widths and the
 * selection depend on the new rows. Going to a row reads its position back from the model and
 * selects it through the host. installFinderCommand opens the window from a menu command and keeps
 * at most one alive.
 */
#include "finder/frmcmdsyntaxchecker.h"

#include "document/scriptdocument.h"
#include "finder/finderhost.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"
#include "platform/qtprompter.h"
#include "platform/richsurface.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <numeric>

namespace zarn {

namespace {

// A found text can run to the end of a long line; the cell shows its start.
constexpr int kShownChars = 200;

const QString kEep = QStringLiteral("eep!");

// Ordinal, ignoring case as textmatch does: each character's QChar::toLower.
int compareNoCase(QStringView a, QStringView b)
{
    // The first differing lower-cased unit decides, so "B" sorts after "a" although its raw code
    // is smaller. It works on views and builds no lower-cased copies, which matters when a sort
    // compares long found texts many times.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].toLower().unicode();
        const char16_t y = b[i].toLower().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "ab" against "ABC" agrees for two units
    // and gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T, typename Less> void stableSortBy(std::vector<T>& rows, Less less, bool ascending)
{
    // Descending swaps the arguments instead of negating the result. A negated "less" would call
    // equal rows less than each other, which std::stable_sort does not allow; swapped, ties keep
    // their present order in both directions.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const T& a, const T& b) { return less(b, a); });
}

} // namespace

FinderModel::FinderModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The rows must come from a search of exactly this text, as their offsets are used on it without a
// further check. Both are taken by value and moved in, so a caller that moves them avoids a copy.
void FinderModel::setParse(QString text, std::vector<finder::Row> rows)
{
    // A full reset is needed because a change of layout changes the number of columns as well as
    // the rows. Layout, text and rows all change inside the bracket, so the view does not ask for
    // cells while they disagree.
    beginResetModel();
    m_layout = Layout::Parse;
    m_text = std::move(text);
    m_rows = std::move(rows);
    m_groups.clear();
    endResetModel();
}

void FinderModel::setGroups(QString text, std::vector<finder::GroupRow> rows)
{
    beginResetModel();
    m_layout = Layout::Groups;
    m_text = std::move(text);
    m_groups = std::move(rows);
    // The rows of the other layout hold offsets into the text just replaced, so they are dropped
    // with it.
    m_rows.clear();
    endResetModel();
}

// Reorders the row records of the current layout; m_text stays untouched, so their offsets remain
// good. A column outside the layout is ignored.
void FinderModel::sortBy(int column, bool ascending)
{
    if (column < 0 || column >= columnCount())
        return;
    const QStringView text(m_text);
    beginResetModel();
    // formatPosition pads to ten places (nine zeros for 0), so the numbers
    // order as their texts do.
    if (m_layout == Layout::Parse) {
        using R = finder::Row;
        if (column == positionColumn())
            stableSortBy(
                m_rows, [](const R& a, const R& b) { return a.position < b.position; }, ascending);
        else
            stableSortBy(
                m_rows,
                [&](const R& a, const R& b) {
                    // The whole found text is compared, beyond the clipped part the cell shows, so
                    // two rows that look alike can still have a definite order.
                    return compareNoCase(
                               text.mid(a.start, a.end - a.start), text.mid(b.start, b.end - b.start))
                        < 0;
                },
                ascending);
    } else {
        using G = finder::GroupRow;
        if (column == positionColumn())
            stableSortBy(
                m_groups, [](const G& a, const G& b) { return a.position < b.position; }, ascending);
        else if (column == 0)
            stableSortBy(
                m_groups, [](const G& a, const G& b) { return compareNoCase(a.group, b.group) < 0; },
                ascending);
        else
            stableSortBy(
                m_groups,
                [&](const G& a, const G& b) {
                    return compareNoCase(text.mid(a.keyStart, a.keyEnd - a.keyStart),
                               text.mid(b.keyStart, b.keyEnd - b.keyStart))
                        < 0;
                },
                ascending);
    }
    endResetModel();
}

int FinderModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows; columnCount follows the
    // same rule.
    if (parent.isValid())
        return 0;
    return int(m_layout == Layout::Parse ? m_rows.size() : m_groups.size());
}

int FinderModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_layout == Layout::Parse ? 2 : 3;
}

// Needs a row and column within the current layout, as the row vectors are indexed unchecked;
// data() tests both before calling. Found and key texts are cut to kShownChars, while a group name
// is returned whole.
QString FinderModel::cellText(int row, int column) const
{
    const QStringView text(m_text);
    if (m_layout == Layout::Parse) {
        const auto& r = m_rows[size_t(row)];
        if (column == 1)
            return finder::formatPosition(r.position);
        return text.mid(r.start, std::min(r.end - r.start, kShownChars)).toString();
    }
    const auto& g = m_groups[size_t(row)];
    if (column == 0)
        return g.group;
    if (column == 1)
        return text.mid(g.keyStart, std::min(g.keyEnd - g.keyStart, kShownChars)).toString();
    return finder::formatPosition(g.position);
}

QVariant FinderModel::data(const QModelIndex& index, int role) const
{
    // The upper bounds are tested here because an index can be valid and still date from a longer
    // list or from the three-column layout.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == positionColumn())
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant FinderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section == positionColumn())
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList parse { QStringLiteral("String Found"), QStringLiteral("Position") };
    static const QStringList groups { QStringLiteral("Group"), QStringLiteral("Trigger/Key Text"),
        QStringLiteral("Position") };
    const QStringList& names = m_layout == Layout::Parse ? parse : groups;
    // A section past the current layout's names gives an empty value, such as section 2 while the
    // two parse columns are shown.
    return section >= 0 && section < names.size() ? QVariant(names[section]) : QVariant();
}

frmCmdSyntaxChecker::frmCmdSyntaxChecker(FinderHost& host, QWidget* parent)
    : QDialog(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmCmdSyntaxChecker"));
    setWindowTitle(QStringLiteral("Mulifunction Find-a-Thing-or-Two Thingy'mabob"));
    setModal(false);
    // Closing destroys the window along with its results, so opening it again starts with an empty
    // list. Code that keeps a pointer to it must notice the deletion, as installFinderCommand does
    // with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    auto* label = new QLabel(QStringLiteral("Search String:"), this);
    label->setObjectName(QStringLiteral("lbl_Label1"));

    m_txtInput = new QLineEdit(this);
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette inputColors = m_txtInput->palette();
    inputColors.setColor(QPalette::Base, Qt::black);
    inputColors.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    m_txtInput->setPalette(inputColors);
    label->setBuddy(m_txtInput);

    m_model = new FinderModel(this);
    m_lvwList = new QTableView(this);
    m_lvwList->setObjectName(QStringLiteral("lvwList"));
    m_lvwList->setModel(m_model);
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setPointSizeF(9.75);
    m_lvwList->setFont(listFont);
    m_lvwList->setShowGrid(false);
    m_lvwList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwList->setWordWrap(false);
    // Hidden, the vertical header still governs the row heights, so the two settings below take
    // effect.
    m_lvwList->verticalHeader()->hide();
    // Fixed rows keep a million of them cheap to lay out.
    m_lvwList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lvwList->verticalHeader()->setDefaultSectionSize(QFontMetrics(listFont).height() + 2);
    m_lvwList->horizontalHeader()->setSectionsClickable(true);
    m_lvwList->horizontalHeader()->setStretchLastSection(false);
    // Two filters are needed: key presses reach the table itself, while the width the columns must
    // fit is that of its viewport. eventFilter reads m_lvwList, so they are installed after it is
    // set.
    m_lvwList->installEventFilter(this);
    m_lvwList->viewport()->installEventFilter(this);

    auto* options = new QGroupBox(this);
    m_chkCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), options);
    m_chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    m_chkCaseSensitive->setChecked(true);
    m_chkExtendResult = new QCheckBox(QStringLiteral("Extend Result"), options);
    m_chkExtendResult->setObjectName(QStringLiteral("chkExtendResult"));
    auto* chkGrid = new QCheckBox(QStringLiteral("Show Gridlines"), options);
    chkGrid->setObjectName(QStringLiteral("chkShowGridlines"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_chkCaseSensitive);
    optionsLayout->addWidget(m_chkExtendResult);
    optionsLayout->addWidget(chkGrid);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Without this a push button in a dialog becomes the default while it has the focus.
        // Turned off, Enter keeps going to the one button made default below.
        b->setAutoDefault(false);
        return b;
    };
    auto* btnParse = button("btnSearch1", QStringLiteral("Parse Current Doc"));
    m_btnSearch2 = button("btnSearch2", QStringLiteral("Go to Position"));
    m_btnSearch2->setEnabled(false);
    auto* btnDatabase = button("btnSearch3", QStringLiteral("Search Database"));
    btnDatabase->setEnabled(false);
    auto* btnSave = button("btnSearch4", QStringLiteral("Save String to DB"));
    btnSave->setEnabled(false);
    auto* btnGroups = button("btnSearch6", QStringLiteral("List Groups in Current Doc"));
    auto* btnShow = button("btnSearch5", QStringLiteral("Show Zarn Edit"));
    btnShow->setDefault(true);
    auto* btnExit = button("btnSearch0", QStringLiteral("Exit"));

    auto* side = new QVBoxLayout;
    side->addWidget(options);
    for (QPushButton* b : { btnParse, m_btnSearch2, btnDatabase, btnSave, btnGroups, btnShow })
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(btnExit);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_txtInput, 1, 0);
    grid->addWidget(m_lvwList, 2, 0);
    grid->addLayout(side, 0, 1, 3, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);

    // The size is of the outside; the frame is not known before showing,
    // so a typical one is allowed for.
    setMinimumSize(
        qRound(9405 / RichSurface::twipsPerPixelX()) - 16, qRound(5280 / RichSurface::twipsPerPixelY()) - 38);

    connect(btnParse, &QPushButton::clicked, this, &frmCmdSyntaxChecker::btnSearch1_Click);
    connect(m_btnSearch2, &QPushButton::clicked, this, &frmCmdSyntaxChecker::btnSearch2_Click);
    connect(btnGroups, &QPushButton::clicked, this, &frmCmdSyntaxChecker::btnSearch6_Click);
    connect(btnShow, &QPushButton::clicked, this, [this] { m_host.bringToFront(); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // Every click flips the lines, whatever the tick shows.
    connect(chkGrid, &QCheckBox::clicked, this, [this] { m_lvwList->setShowGrid(!m_lvwList->showGrid()); });
    connect(
        m_lvwList->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmCmdSyntaxChecker::sortColumn);
    connect(m_lvwList, &QAbstractItemView::doubleClicked, this, &frmCmdSyntaxChecker::btnSearch2_Click);
    // setModel gives the view its selection model, so this connection has to come after it. A
    // later setModel would bring a new selection model and leave this connection on the old one.
    connect(m_lvwList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmCmdSyntaxChecker::updateGoTo);
}

void frmCmdSyntaxChecker::eep(const QString& prompt)
{
    // The program's boxes stand over the main window, which the window
    // manager then raises over this one: this window's own go over it.
    auto* boxes = dynamic_cast<QtPrompter*>(&prompter());
    // The cast gives null when the prompter is of another kind; the message is then shown without
    // changing any parent. Otherwise the parent is borrowed for this one box and set back to the
    // main window afterwards.
    if (boxes)
        boxes->setParent(this);
    MsgBox(prompt, MsgStyle::Ok, kEep);
    if (boxes)
        boxes->setParent(m_host.mainWindow());
    raise();
    activateWindow();
}

void frmCmdSyntaxChecker::updateGoTo()
{
    // A model reset drops the selection without a signal, so a search calls this too.
    m_btnSearch2->setEnabled(m_searched && m_lvwList->selectionModel()->hasSelection());
}

// Shares the viewport's width among the columns: Position gets what it wants, the text columns
// divide the rest. It runs after each successful search and whenever the viewport is resized after
// one.
void frmCmdSyntaxChecker::fitColumns()
{
    QHeaderView* header = m_lvwList->horizontalHeader();
    // Called through the base class because QTableView declares its sizeHintForColumn protected,
    // while QAbstractItemView has it public.
    const QAbstractItemView* view = m_lvwList;
    const int count = m_model->columnCount();
    const int position = m_model->positionColumn();
    // Row hints look at the rows in view and a bounded number more.
    std::vector<int> wanted(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        wanted[size_t(c)] = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
    // Clamped at zero for a viewport narrower than Position itself; the shares below would
    // otherwise turn negative.
    int room = std::max(0, m_lvwList->viewport()->width() - wanted[size_t(position)]);
    std::vector<int> text;
    for (int c = 0; c < count; ++c)
        if (c != position)
            text.push_back(c);
    // The narrower text columns are given their whole width first; a wide
    // one takes a fair share of what they leave.
    std::vector<int> byWidth = text;
    std::stable_sort(
        byWidth.begin(), byWidth.end(), [&](int a, int b) { return wanted[size_t(a)] < wanted[size_t(b)]; });
    std::vector<int> width = wanted;
    int left = int(byWidth.size());
    for (const int c : byWidth) {
        // With 400 pixels of room and wishes of 80 and 600, the first takes min(80, 200) = 80 and
        // the second min(600, 320) = 320. Going from narrow to wide lets the unused part of a
        // small column's share pass on. The divisor starts at the number of columns and drops
        // after each, so it is at least 1 here.
        width[size_t(c)] = std::min(wanted[size_t(c)], room / left);
        room -= width[size_t(c)];
        --left;
    }
    // What no column needs goes to the last text column, so Position keeps the right edge.
    if (!text.empty())
        width[size_t(text.back())] += room;
    for (int c = 0; c < count; ++c)
        header->resizeSection(c, width[size_t(c)]);
}

void frmCmdSyntaxChecker::btnSearch1_Click()
{
    QString text = m_host.document().text();
    auto result = finder::parse(
        text, m_txtInput->text(), m_chkCaseSensitive->isChecked(), m_chkExtendResult->isChecked());
    // On an error the method returns before touching the model, so the previous results stay
    // listed. A three-letter search in a two-letter document ends here, and so does any non-empty
    // search in an empty document.
    if (result.error == finder::ParseError::TooLong) {
        eep(QStringLiteral("Your search string exceeds the length of all text in the current document!"));
        return;
    }
    if (result.error == finder::ParseError::Empty) {
        eep(QStringLiteral("Please supply a string to search for."));
        return;
    }
    // The text is moved only now, after parse has finished reading it, and goes with the rows that
    // point into it.
    m_model->setParse(std::move(text), std::move(result.rows));
    m_searched = true;
    fitColumns();
    updateGoTo();
}

// Unlike a parse, this can edit the document: the group scan expects lines without spaces before
// their breaks and a final break. A text that already meets this is neither edited nor marked as
// changed.
void frmCmdSyntaxChecker::btnSearch6_Click()
{
    ScriptDocument& doc = m_host.document();
    if (doc.length() == 0) {
        eep(QStringLiteral("You'll get better results if you load a file!"));
        return;
    }
    const finder::GroupFix fix = finder::groupFix(doc.text());
    if (!fix.empty()) {
        // All offsets refer to the text before any edit, so the edits go to replaceAll as one
        // batch in ascending order. For "{a}" followed by two spaces they are a removal at 3 of
        // length 2 and an insertion at 5, leaving "{a}" and a CR LF.
        std::vector<Replacement> edits;
        edits.reserve(fix.spaceRuns.size() + 1);
        for (const auto& [start, length] : fix.spaceRuns)
            edits.push_back({ start, length, QString() });
        if (fix.addFinalBreak)
            edits.push_back({ doc.length(), 0, QStringLiteral("\r\n") });
        doc.replaceAll(edits);
        m_host.markChanged();
        if (fix.addFinalBreak)
            m_host.select(doc.length(), 0);
    }
    // Read again after the edits, since removed spaces shift what follows them and the listed
    // offsets must match the present document.
    QString text = doc.text();
    auto rows = finder::listGroups(text);
    m_model->setGroups(std::move(text), std::move(rows));
    m_searched = true;
    fitColumns();
    updateGoTo();
}

// Serves the button, a double click and Enter in the list. The last two can arrive while the
// button is disabled, so the method makes its own checks for a search and a selection.
void frmCmdSyntaxChecker::btnSearch2_Click()
{
    if (!m_searched)
        return;
    const QModelIndexList selected = m_lvwList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    bool ok = false;
    // The number is read back from the cell's padded text; toInt uses base 10 by default, so
    // "0000000042" gives 42 and the leading zeros do not make it octal.
    const int pos = m_model->data(m_model->index(row, m_model->positionColumn())).toString().toInt(&ok);
    // Rows hold offsets, so this only guards against a position text that
    // stopped being a number.
    if (!ok) {
        eep(QStringLiteral("The location value appears to be invalid"));
        return;
    }
    // The document may have been edited since the search, so the kept offset is limited to its
    // present length. For a parse row it is the start of the match, for a group row the CR that
    // ends its line.
    m_host.select(std::clamp(pos, 0, m_host.document().length()), 0);
    m_host.bringToFront();
}

void frmCmdSyntaxChecker::sortColumn(int column)
{
    // One flag serves all columns and outlives a new search, so each header click reverses the
    // direction, even on a different column.
    m_ascending = !m_ascending;
    m_model->sortBy(column, m_ascending);
}

bool frmCmdSyntaxChecker::eventFilter(QObject* watched, QEvent* event)
{
    // Until a search has succeeded there is no content to fit, so resizes are left alone.
    if (watched == m_lvwList->viewport() && event->type() == QEvent::Resize && m_searched)
        fitColumns();
    if (watched == m_lvwList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSearch2_Click();
            // Consumed here, as the dialog would otherwise take Enter as a click on its default
            // button and bring the main window forward without moving to the row.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void installFinderCommand(CommandRegistry& registry, FinderHost& host)
{
    // The window deletes itself when closed; the pointer tells whether one is open.
    auto window = std::make_shared<QPointer<frmCmdSyntaxChecker>>();
    // std::function may copy the lambda, so the QPointer sits behind a shared_ptr and all copies
    // see the same window. The host is captured by reference and must outlive the registered
    // command.
    registry.registerCommand(QStringLiteral("mnuDBDialog"), [&host, window] {
        auto& w = *window;
        if (!w) {
            // Reached on first use and after a close, when the QPointer has become null. The
            // window is registered with the host once per creation; an open one is just shown and
            // raised, with its results intact.
            w = new frmCmdSyntaxChecker(host, host.mainWindow());
            host.registerToolWindow(QStringLiteral("frmCmdSyntaxChecker"), w);
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
}

} // namespace zarn
