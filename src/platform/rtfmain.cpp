/*
 * Extends QPlainTextEdit so that callers address text by offsets that count a paragraph break as
 * two characters, with m_map translating to and from Qt positions. Document changes arrive in
 * onContentsChange, which drops the cached text, records the edit while tracking is on and marks a
 * possible user change. Calls that replace text hold a Quiet and then emit Change themselves; the
 * event handlers clear the mark, let the edit happen and leave finishUserEdit to emit Change and
 * UserEdited. Colour and font calls hold a Formatting instead, so they touch neither the cached
 * text nor the edit list and emit no Change.
 */
#include "rtfmain.h"

#include "document/filestore.h"
#include "document/rtfcodec.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstring>

namespace zarn {

// Our own edits emit Change themselves; while one runs, document signals
// are not taken for user edits.
class rtfMain::Quiet {
public:
    explicit Quiet(rtfMain* w)
        : m_w(w)
    {
        // A counter rather than a flag, so that nested scopes stay quiet until the outermost one
        // ends.
        ++m_w->m_quiet;
    }
    ~Quiet() { --m_w->m_quiet; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    rtfMain* m_w;
};

// While one lives, onContentsChange returns at once. Qt reports a format change through
// contentsChange with the affected characters as both removed and added, which would otherwise be
// recorded as a text edit and throw away a cached text that is still right.
class rtfMain::Formatting {
public:
    explicit Formatting(rtfMain* w)
        : m_w(w)
    {
        ++m_w->m_formatting;
    }
    ~Formatting() { --m_w->m_formatting; }
    Formatting(const Formatting&) = delete;
    Formatting& operator=(const Formatting&) = delete;

private:
    rtfMain* m_w;
};

namespace {

constexpr QChar kParagraph = QChar::ParagraphSeparator;

QColor toQColor(ColorValue c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}
ColorValue toValue(const QColor& c)
{
    return colorValue(c.red(), c.green(), c.blue());
}

// Decides the word boundaries for Find: letters, digits and the underscore belong to a word,
// everything else ends one.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// An empty font name, a size of zero or less and a missing colour are left unset, so the
// document's default font and the palette show through. Weight, italic and underline are set
// explicitly either way.
QTextCharFormat toCharFormat(const RichFormat& f)
{
    QTextCharFormat cf;
    if (!f.fontName.isEmpty())
        cf.setFontFamilies(QStringList { f.fontName });
    if (f.pointSize > 0)
        cf.setFontPointSize(f.pointSize);
    cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    cf.setFontItalic(f.italic);
    cf.setFontUnderline(f.underline);
    if (f.color)
        cf.setForeground(toQColor(*f.color));
    return cf;
}

QString familyOf(const QTextCharFormat& f, const QFont& fallback)
{
    const QStringList fam = f.fontFamilies().toStringList();
    return fam.isEmpty() ? fallback.family() : fam.first();
}

double sizeOf(const QTextCharFormat& f, const QFont& fallback)
{
    // Qt answers 0 when the format carries no point size.
    const double s = f.fontPointSize();
    return s > 0 ? s : fallback.pointSizeF();
}

RichFormat toRichFormat(const QTextCharFormat& f, const QFont& fallback)
{
    RichFormat r;
    r.fontName = familyOf(f, fallback);
    r.pointSize = sizeOf(f, fallback);
    // Any weight above normal reads as bold, so a medium weight comes back as full bold after a
    // round trip through RichFormat.
    r.bold = f.fontWeight() > QFont::Normal;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    // No brush means no colour of its own; r.color then stays empty and the text keeps following
    // the palette.
    if (f.foreground().style() != Qt::NoBrush)
        r.color = toValue(f.foreground().color());
    return r;
}

} // namespace

rtfMain::rtfMain(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_map(document())
{
    // Qt keeps no undo stack here; a history has to be built from lastEdits().
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(false);
    setTabChangesFocus(false);
    setAccessibleName(QStringLiteral("Editor"));
    setAutoFillBackground(true); // the wrap margin takes the background colour
    connect(document(), &QTextDocument::contentsChange, this, &rtfMain::onContentsChange);
}

rtfMain::~rtfMain() = default;

void rtfMain::onContentsChange(int position, int removed, int added)
{
    // Format-only changes stop here, before the cache, the tracked copy or the user mark is
    // touched.
    if ((removed == 0 && added == 0) || m_formatting > 0)
        return;
    m_textCacheValid = false;
    if (m_tracking)
        captureEdit(position, removed, added);
    // This only marks the change. The signals wait for finishUserEdit, so several document changes
    // within one key press give a single Change.
    if (m_quiet == 0)
        m_pendingUserChange = true;
}

// Keeps m_shadow equal to the document's raw text. The signal comes after the change, so the
// removed characters can only be taken from this older copy. Replacing "bc" in "abcd" by "X"
// arrives as position 1, removed 2, added 1: the lengths agree (4 - 2 + 1 = 3), the edit becomes {
// 1, "bc", 1 } and the shadow becomes "aXd".
void rtfMain::captureEdit(int position, int removed, int added)
{
    // characterCount() includes the final paragraph separator, which toRawText() leaves out.
    const int length = document()->characterCount() - 1;
    // Whole-document replacements report the final separator too; resync
    // rather than trust counts that do not add up.
    if (position < 0 || position + added > length || m_shadow.size() - removed + added != length) {
        const QString raw = document()->toRawText();
        // The resync is recorded as one edit that replaces the whole old text, so the edit list
        // still leads from the old text to the new one.
        m_edits.push_back({ 0, m_shadow.toString(), int(raw.size()) });
        m_shadow.assign(raw);
        return;
    }
    QString now;
    // Short edits such as typing are read character by character; toRawText() would build a string
    // of the whole document for each key.
    if (added <= 256) {
        now.resize(added);
        for (int i = 0; i < added; ++i)
            now[i] = document()->characterAt(position + i);
    } else {
        now = document()->toRawText().mid(position, added);
    }
    m_edits.push_back({ position, m_shadow.mid(position, removed), added });
    m_shadow.replace(position, removed, now);
}

void rtfMain::setEditTracking(bool on)
{
    // Both lists are emptied on either switch, and the shadow must start as an exact copy of the
    // document, because captureEdit checks its counts against it.
    m_tracking = on;
    m_edits.clear();
    m_lastEdits.clear();
    if (on)
        m_shadow.assign(document()->toRawText());
    else
        m_shadow.assign({});
}

QString rtfMain::rawText() const
{
    return document()->toRawText();
}

void rtfMain::emitChange()
{
    // The mark is cleared and the edits are published before the signal, so a Change handler finds
    // exactly its own edits in lastEdits(), and an edit made by the handler goes into an empty
    // list.
    m_pendingUserChange = false;
    m_lastEdits.swap(m_edits);
    m_edits.clear();
    emit Change();
}

void rtfMain::finishUserEdit()
{
    // A key that changed no text, such as an arrow, leaves the mark clear and emits nothing.
    if (m_pendingUserChange) {
        emitChange();
        emit UserEdited();
    }
}

// ---- text ---------------------------------------------------------------

QString rtfMain::text() const
{
    // Built on demand and kept until the text changes. With "a", a break and "b" the raw text has
    // 3 characters and this one 4.
    if (!m_textCacheValid) {
        // The tracked copy is already at hand; the document would build one first.
        m_textCache = m_tracking ? withCrLf({ m_shadow.front(), m_shadow.back() }, kParagraph)
                                 : withCrLf({ document()->toRawText() }, kParagraph);
        m_textCacheValid = true;
    }
    return m_textCache;
}

int rtfMain::textLength() const
{
    return m_map.length();
}

// Null runs mean plain text. With runs, only text covered by a run is inserted, so an empty list
// gives an empty document.
void rtfMain::replaceContent(const QString& newlineText, const std::vector<RichRun>* runs)
{
    // One whole-text edit stands for the replacement, however many steps
    // the document takes to build it.
    const bool tracking = m_tracking;
    QString before;
    if (tracking)
        before = m_shadow.toString();
    // Tracking pauses so that captureEdit does not record each building step; the shadow is out of
    // date until it is assigned again below.
    m_tracking = false;
    {
        Quiet quiet(this);
        // Rebuilding the document changes the current character format, so the typing format is
        // saved here and put back afterwards.
        const QTextCharFormat typing = currentCharFormat();
        if (!runs) {
            setPlainText(newlineText);
        } else {
            // Appending run by run leaves the document's fragment tree
            // nothing to split, unlike formatting a finished text.
            document()->clear();
            QTextCursor c(document());
            c.beginEditBlock();
            // insertText starts a new paragraph at each newline and gives that paragraph's block
            // the run's format, which is where richDocument looks for the format of a break.
            for (const RichRun& r : *runs)
                c.insertText(newlineText.mid(r.start, r.length), toCharFormat(r.format));
            c.endEditBlock();
            setTextCursor(QTextCursor(document()));
        }
        setCurrentCharFormat(typing);
        m_textCacheValid = false;
    }
    // Tracking, the shadow and the Quiet count are all back to normal before emitChange, so a
    // handler that edits the text in turn is recorded like any other edit.
    m_tracking = tracking;
    if (tracking) {
        const QString raw = document()->toRawText();
        m_edits.push_back({ 0, std::move(before), int(raw.size()) });
        m_shadow.assign(raw);
    }
    emitChange();
}

void rtfMain::setText(const QString& text)
{
    replaceContent(normalizeBreaks(text), nullptr);
}

// Walks the blocks and their fragments and joins neighbours of equal format into one run. Bold
// "ab", a break whose following block is bold too, and plain "c" give the text "ab\nc" with the
// runs { 0, 3 } and { 3, 1 }. Breaks count as one character here, unlike in text().
RichDocument rtfMain::richDocument() const
{
    RichDocument doc;
    const QFont fallback = document()->defaultFont();
    doc.text.reserve(document()->characterCount());
    auto add = [&doc](const QString& s, const RichFormat& f) {
        if (s.isEmpty())
            return;
        if (!doc.runs.empty() && doc.runs.back().format == f)
            doc.runs.back().length += int(s.size());
        else
            doc.runs.push_back({ int(doc.text.size()), int(s.size()), f });
        // Appended last, because a new run takes its start from the length of the text before it.
        doc.text += s;
    };
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        if (b != document()->firstBlock())
            add(QStringLiteral("\n"), toRichFormat(b.charFormat(), fallback));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                add(frag.text(), toRichFormat(frag.charFormat(), fallback));
        }
    }
    return doc;
}

void rtfMain::setRichDocument(const RichDocument& doc)
{
    replaceContent(doc.text, &doc.runs);
}

QByteArray rtfMain::textRtf() const
{
    RichFormat defaults;
    defaults.fontName = document()->defaultFont().family();
    defaults.pointSize = document()->defaultFont().pointSizeF();
    return rtf::write(richDocument(), defaults);
}

bool rtfMain::setTextRtf(const QByteArray& bytes)
{
    // Parsed in full before anything is replaced, so bytes that cannot be read leave the content
    // alone and emit no Change.
    const auto doc = rtf::read(bytes);
    if (!doc)
        return false;
    setRichDocument(*doc);
    return true;
}

// ---- selection ------------------------------------------------------------

int rtfMain::toQtPosition(int offset) const
{
    return m_map.toPosition(offset);
}
int rtfMain::toOffset(int qtPosition) const
{
    return m_map.toOffset(qtPosition);
}

int rtfMain::selStart() const
{
    return m_map.toOffset(textCursor().selectionStart());
}

int rtfMain::selLength() const
{
    const QTextCursor c = textCursor();
    // Both ends are converted before subtracting, so a selected break counts as two: "b", a break
    // and "c" span 3 Qt positions but give 4.
    return m_map.toOffset(c.selectionEnd()) - m_map.toOffset(c.selectionStart());
}

void rtfMain::select(int start, int length)
{
    const int total = m_map.length();
    // The start is clamped before the length is added, and a negative length counts as 0. In a
    // text of length 10, (8, 5) selects 8 to 10 and (-2, 5) selects 0 to 5.
    start = std::clamp(start, 0, total);
    const int end = std::clamp(start + std::max(length, 0), start, total);
    QTextCursor c = textCursor();
    c.setPosition(m_map.toPosition(start, OffsetMap::Inside::Before));
    if (end > start)
        c.setPosition(m_map.toPosition(end, OffsetMap::Inside::After), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void rtfMain::setSelStart(int offset)
{
    select(offset, 0);
}
void rtfMain::setSelLength(int length)
{
    select(selStart(), length);
}

QString rtfMain::selText() const
{
    return withCrLf({ textCursor().selectedText() }, kParagraph);
}

void rtfMain::setSelText(const QString& s)
{
    {
        // The scope closes before emitChange, so edits made by a Change handler are not covered by
        // it. Change follows even when the insertion leaves the text as it was.
        Quiet quiet(this);
        QTextCursor c = textCursor();
        c.insertText(normalizeBreaks(s));
        setTextCursor(c);
    }
    emitChange();
}

// ---- attributes ---------------------------------------------------------

template <typename F>
std::optional<std::invoke_result_t<F, const QTextCharFormat&>> rtfMain::uniform(F get) const
{
    using T = std::invoke_result_t<F, const QTextCharFormat&>;
    // Compares the value that `get` draws from each fragment touching the selection and gives up
    // at the first difference. Paragraph breaks are not fragments, so their format has no say
    // unless nothing but breaks is selected. Without a selection the typing format answers.
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return get(currentCharFormat());
    const int from = c.selectionStart();
    const int to = c.selectionEnd();
    std::optional<T> value;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Fragments and the selection are half-open ranges: a fragment covering 5 to 8 does
            // not touch a selection that starts at 8.
            if (frag.position() + frag.length() <= from || frag.position() >= to)
                continue;
            T v = get(frag.charFormat());
            if (!value)
                value = v;
            else if (!(*value == v))
                return std::nullopt;
        }
    }
    if (!value) {
        // Only breaks selected: a paragraph's break carries the next
        // paragraph's block format.
        const QTextBlock next = document()->findBlock(from).next();
        return get(next.isValid() ? next.charFormat() : c.charFormat());
    }
    return value;
}

std::optional<ColorValue> rtfMain::selColor() const
{
    // Text without a brush is drawn in the palette colour, so it compares equal to text explicitly
    // given that same colour instead of making the selection look mixed.
    const QColor text = palette().color(QPalette::Text);
    return uniform([text](const QTextCharFormat& f) {
        return toValue(f.foreground().style() == Qt::NoBrush ? text : f.foreground().color());
    });
}

std::optional<QString> rtfMain::selFontName() const
{
    const QFont fallback = document()->defaultFont();
    return uniform([fallback](const QTextCharFormat& f) { return familyOf(f, fallback); });
}

std::optional<double> rtfMain::selFontSize() const
{
    const QFont fallback = document()->defaultFont();
    return uniform([fallback](const QTextCharFormat& f) { return sizeOf(f, fallback); });
}

std::optional<bool> rtfMain::selBold() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; });
}

std::optional<bool> rtfMain::selItalic() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontItalic(); });
}

std::optional<bool> rtfMain::selUnderline() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontUnderline(); });
}

// Only the properties set in `f` are merged, so making text bold leaves its font and colour alone.
// The second merge reaches the typing format, which is the one that matters when nothing is
// selected.
void rtfMain::mergeSel(const QTextCharFormat& f)
{
    Formatting formatting(this);
    QTextCursor c = textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(f);
    mergeCurrentCharFormat(f);
}

void rtfMain::setSelColor(ColorValue c)
{
    QTextCharFormat f;
    f.setForeground(toQColor(c));
    mergeSel(f);
}

void rtfMain::setSelFontName(const QString& name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList { name });
    mergeSel(f);
}

void rtfMain::setSelFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeSel(f);
}

void rtfMain::setSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSel(f);
}

void rtfMain::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSel(f);
}

void rtfMain::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSel(f);
}

ColorValue rtfMain::backColor() const
{
    return toValue(palette().color(QPalette::Base));
}

void rtfMain::setBackColor(ColorValue c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(c));
    p.setColor(QPalette::Window, toQColor(c)); // the wrap margin beside the text
    setPalette(p);
}

void rtfMain::applyColorRuns(const std::vector<ColorSpan>& runs, const std::function<void(size_t)>& progress)
{
    // Declared first so that it is destroyed last: Qt reports the combined change when the edit
    // block ends, and the count must still be raised at that point.
    Formatting formatting(this);
    const int total = m_map.length();
    OffsetWalker walker(document());
    QTextCursor c(document());
    c.beginEditBlock();
    QTextCharFormat f;
    // All bits set marks that no colour has been chosen yet. After that the format is rebuilt only
    // when the colour differs from the previous run's.
    ColorValue current = ~ColorValue(0);
    for (size_t i = 0; i < runs.size(); ++i) {
        const ColorSpan& r = runs[i];
        const int start = std::clamp(r.start, 0, total);
        // Unlike select(), the end is computed from the unclamped start, so a run keeps its true
        // end. With a total of 10, { -2, 5 } colours 0 to 3, { 8, 5 } colours 8 to 10, and { 12, 3
        // } shrinks to nothing and is skipped.
        const int end = std::clamp(r.start + r.length, start, total);
        // Comes before the empty-run checks, so skipped runs still count towards progress: the
        // calls are for indexes 0, 4096, 8192 and so on.
        if (progress && i % 4096 == 0)
            progress(i);
        if (end == start)
            continue;
        const int qs = walker.toPosition(start, OffsetMap::Inside::Before);
        const int qe = walker.toPosition(end, OffsetMap::Inside::After);
        if (qe <= qs)
            continue;
        if (r.color != current) {
            current = r.color;
            f.setForeground(toQColor(current));
        }
        c.setPosition(qs);
        c.setPosition(qe, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

// ---- find ---------------------------------------------------------------

int rtfMain::Find(const QString& what, int start, int end, int options)
{
    // Searches the CR LF form, so match positions are already offsets that select() and the
    // callers understand.
    const QString& t = text();
    const int len = int(t.size());
    if (end < 0 || end > len)
        end = len;
    start = std::max(start, 0);
    if (what.isEmpty() || start >= end)
        return -1;
    const Qt::CaseSensitivity cs = (options & MatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int n = int(what.size());
    // A match must end within `end`. The first one that does not stops the loop, as later ones end
    // further on. Stepping by one character also tries matches that overlap a rejected one.
    for (qsizetype at = t.indexOf(what, start, cs); at >= 0 && at + n <= end;
         at = t.indexOf(what, at + 1, cs)) {
        if (options & WholeWord) {
            // The neighbours are looked up in the whole text, not just in the searched range.
            // Searching "concat cat" for the whole word "cat" rejects the hit at 3 because of the
            // "n" before it and goes on to return 7.
            const bool before = at > 0 && isWordChar(t[at - 1]);
            const bool after = at + n < len && isWordChar(t[at + n]);
            if (before || after)
                continue;
        }
        select(int(at), n);
        return int(at);
    }
    return -1;
}

// ---- files --------------------------------------------------------------

rtfMain::FileResult rtfMain::LoadFile(const QString& path)
{
    QByteArray bytes;
    QString error;
    if (!filestore::readFile(path, &bytes, &error))
        return { false, error };
    if (rtf::isRtf(bytes)) {
        const auto doc = rtf::read(bytes, &error);
        if (!doc)
            return { false, error.isEmpty() ? QStringLiteral("not rich text") : error };
        // Forgets the format of an earlier plain file, so that it does not carry over to a plain
        // save of this document.
        m_plainFormat = PlainTextFormat {};
        setRichDocument(*doc);
    } else {
        PlainTextFormat format;
        const QString text = decodePlainText(bytes, &format);
        // Set before the content is replaced, because Change is emitted from there and a handler
        // may ask for plainFormat().
        m_plainFormat = format;
        replaceContent(text, nullptr);
    }
    return { true, {} };
}

rtfMain::FileResult rtfMain::SaveFile(const QString& path, SaveType type)
{
    QByteArray bytes;
    // The encoder works on a copy, which replaces m_plainFormat only once the file is written; a
    // failed save leaves the remembered format as it was.
    PlainTextFormat format = m_plainFormat;
    if (type == SaveType::Rich) {
        bytes = textRtf();
    } else {
        QString t = rawText();
        t.replace(kParagraph, QLatin1Char('\n'));
        bytes = encodePlainText(t, &format);
    }
    QString error;
    if (!filestore::writeFileAtomically(path, bytes, &error))
        return { false, error };
    // A Windows-1252 document that gained a character it cannot hold is
    // UTF-8 from now on.
    m_plainFormat = format;
    return { true, {} };
}

// ---- state and geometry -----------------------------------------------

void rtfMain::setLocked(bool on)
{
    m_locked = on;
    // setReadOnly resets the interaction flags itself, so it has to come before they are chosen
    // below.
    setReadOnly(on);
    if (on) // keep the caret and keyboard selection while no edits are allowed
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    else
        setTextInteractionFlags(Qt::TextEditorInteraction);
}

void rtfMain::setSurfaceVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    // Only the viewport's painting is switched; the widget is not hidden, as hiding it would lose
    // the focus.
    viewport()->setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

double rtfMain::twipsPerPixelX()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // An inch has 1440 twips, so 96 dots per inch give 15 twips per pixel. The same 96 is assumed
    // when there is no screen.
    return 1440.0 / (s ? s->logicalDotsPerInchX() : 96.0);
}

double rtfMain::twipsPerPixelY()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return 1440.0 / (s ? s->logicalDotsPerInchY() : 96.0);
}

void rtfMain::Move(double left, double top, double width, double height)
{
    setGeometry(qRound(left / twipsPerPixelX()), qRound(top / twipsPerPixelY()),
        qRound(width / twipsPerPixelX()), qRound(height / twipsPerPixelY()));
}

double rtfMain::widthTwips() const
{
    return width() * twipsPerPixelX();
}

void rtfMain::setRightMargin(double twips)
{
    m_rightMargin = twips;
    updateViewportMargin();
}

// m_rightMargin is the wrap width measured from the left edge, so the viewport margin is whatever
// remains beside it. A widget 800 pixels wide with a 1 pixel frame, a 16 pixel scroll bar and a
// wrap width of 7500 twips (500 pixels at 15 each) gets 800 - 2 - 16 - 500 = 282. A wrap width
// beyond the available space gives 0, and a setting of zero or less turns the margin off.
void rtfMain::updateViewportMargin()
{
    if (m_rightMargin <= 0) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int wrapPx = qRound(m_rightMargin / twipsPerPixelX());
    const int scroll = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    const int margin = std::max(0, width() - 2 * frameWidth() - scroll - wrapPx);
    setViewportMargins(0, 0, margin, 0);
}

// ---- events -------------------------------------------------------------

void rtfMain::keyPressEvent(QKeyEvent* e)
{
    // Handlers receive the arguments by reference and may set `drop`. KeyDown comes first,
    // KeyPress follows only for keys that produce text, and a drop in either keeps the key from
    // the editor.
    KeyDownArgs down { e->key(), e->modifiers(), e->text(), false };
    emit KeyDown(down);
    if (down.drop) {
        e->accept();
        return;
    }
    if (!e->text().isEmpty()) {
        KeyPressArgs press { e->text().at(0), false };
        emit KeyPress(press);
        if (press.drop) {
            e->accept();
            return;
        }
    }
    // Cleared after the handlers have run, so that text they changed is not reported as typing.
    m_pendingUserChange = false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & Qt::ShiftModifier) && !isReadOnly()) {
        // An ordinary break, not a line separator inside the paragraph.
        textCursor().insertBlock();
        ensureCursorVisible();
        e->accept();
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
    finishUserEdit();
}

void rtfMain::inputMethodEvent(QInputMethodEvent* e)
{
    m_pendingUserChange = false;
    QPlainTextEdit::inputMethodEvent(e);
    finishUserEdit();
}

void rtfMain::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    // A paste by keyboard runs inside keyPressEvent. Emitting here clears the mark again, so the
    // outer finishUserEdit does not report the same paste twice.
    m_pendingUserChange = false;
    QTextCursor c = textCursor();
    // Only the plain text is taken; it gets the format at the caret, not that of its source.
    c.insertText(normalizeBreaks(source->text()));
    setTextCursor(c);
    ensureCursorVisible();
    finishUserEdit();
}

void rtfMain::mousePressEvent(QMouseEvent* e)
{
    // Emitted before Qt handles the press, so a handler still sees the previous caret and
    // selection. The point is in viewport coordinates.
    emit MouseDown(e->button(), e->modifiers(), e->position().toPoint());
    QPlainTextEdit::mousePressEvent(e);
}

void rtfMain::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    // The margin depends on the widget's width, so it must be worked out again to keep the wrap
    // width constant.
    updateViewportMargin();
}

} // namespace zarn
