#include "richsurface.h"

#include "document/charformat.h"
#include "document/plaintextcodec.h"
#include "document/scriptdocument.h"
#include "platform/surfaceaccessible.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace zarn {

namespace {

// Blocks that keep their colours in their layouts; paging through a large
// script would otherwise keep millions of format ranges.
constexpr size_t kStyledBlocks = 4096;
// Space beside the numbers in the gutter, in pixels.
constexpr int kGutterPadLeft = 4;
constexpr int kGutterPadRight = 6;

// The accessible interface is made for the first query of an object and kept,
// so the factory must be in place before the base class could be asked for.
QWidget* withAccessible(QWidget* parent)
{
    SurfaceAccessible::install();
    return parent;
}

constexpr int digitsOf(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

} // namespace

// The line-number gutter: the surface paints it, beside the viewport.
class LineGutter : public QWidget {
public:
    explicit LineGutter(RichSurface& surface)
        : QWidget(&surface)
        , m_surface(surface)
    {
        // Each paint fills its area, so a scroll can move the pixels already
        // painted and paint only the strip it uncovers.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override { m_surface.paintGutter(e); }
    // The wheel over the numbers scrolls the text.
    void wheelEvent(QWheelEvent* e) override
    {
        QCoreApplication::sendEvent(m_surface.verticalScrollBar(), e);
    }

private:
    RichSurface& m_surface;
};

// Qt's plain-text layout takes a change's removed and added counts together
// as its reach, so an edited block given new colours (reported as its length
// removed and added) would clear the next block's layout too: while the view
// restyles, the reach is the text as it is. A block given new colours and
// nothing else keeps its size: it is laid out when it is next shown, once
// (Qt would lay it out twice at once, to compare its heights). So is an
// edited block whose height before the edit the view kept: new colours drop
// a layout's lines, and Qt would lay it out for the old height first.
class SurfaceLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    // The next change reported carries an edit and a restyle; `heightBefore`
    // is the edited block's when the edit is in one block.
    void restyled(std::optional<qreal> heightBefore)
    {
        m_restyled = true;
        m_heightBefore = heightBefore;
    }
    // The next change reported is a restyle alone.
    void recoloured() { m_recoloured = true; }

protected:
    void documentChanged(int from, int removed, int added) override
    {
        if (std::exchange(m_recoloured, false))
            return;
        const std::optional<qreal> before = std::exchange(m_heightBefore, std::nullopt);
        if (std::exchange(m_restyled, false) && added > 0)
            removed = 0;
        QTextDocument* doc = document();
        const int blocks = doc->blockCount();
        if (before && blocks == std::exchange(m_blocks, blocks)) {
            const QTextBlock block = doc->findBlock(from);
            if (block.isValid() && block.length()
                && block == doc->findBlock(std::max(0, from + removed + added - 1))) {
                // Lays the block out, once.
                if (blockBoundingRect(block).height() == *before)
                    emit updateBlock(block);
                else // the lines below move, as Qt's own path would show
                    emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
                return;
            }
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    bool m_restyled = false;
    bool m_recoloured = false;
    std::optional<qreal> m_heightBefore;
    int m_blocks = -1; // as the latest change left them; unknown at first
};

RichSurface::RichSurface(ScriptDocument& doc, QWidget* parent)
    : QPlainTextEdit(withAccessible(parent))
    , m_doc(doc)
    , m_gutter(new LineGutter(*this))
{
    m_gutter->hide();
    QTextDocument* td = doc.textDocument();
    {
        ScriptDocument::CaptureScope attaching(doc, ScriptDocument::Capture::Layout);
        // The view refuses a document without its own kind of layout.
        const QFont font = td->defaultFont();
        m_layout = new SurfaceLayout(td);
        td->setDocumentLayout(m_layout);
        setDocument(td);
        Q_ASSERT(document() == td);
        td->setDefaultFont(font);
    }
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(false);
    setTabChangesFocus(false);
    setAccessibleName(QStringLiteral("Editor"));
    setAutoFillBackground(true); // the wrap margin takes the background colour

    // A replaced content keeps the typing format and starts at the top.
    connect(&doc, &ScriptDocument::contentAboutToBeReplaced, this, [this](int blocks) {
        m_typingBeforeReplace = currentCharFormat();
        m_colorBeforeReplace = m_doc.typingColor();
        prepareWidthFor(blocks);
    });
    connect(&doc, &ScriptDocument::contentReplaced, this, [this] {
        settleWidth();
        m_styled.clear();
        m_preeditFormats.clear();
        setTextCursor(QTextCursor(document()));
        m_doc.setCaret(0);
        m_doc.setTypingColor(m_colorBeforeReplace);
        ScriptDocument::CaptureScope quiet(m_doc, ScriptDocument::Capture::Format);
        setCurrentCharFormat(m_typingBeforeReplace);
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
        [this] { m_doc.setCaret(m_doc.rawPosition(textCursor().position())); });
    connect(&doc, &ScriptDocument::colorsChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&doc, &ScriptDocument::blocksEdited, this, &RichSurface::styleEditedBlocks);
    m_doc.setCaret(m_doc.rawPosition(textCursor().position()));

    m_gutterDigits = digitsOf(m_doc.lineCount());
    connect(this, &QPlainTextEdit::blockCountChanged, this, &RichSurface::countChanged);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (!m_lineNumbers)
            return;
        if (dy != 0)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
}

RichSurface::~RichSurface() = default;

// ---- selection ------------------------------------------------------------

int RichSurface::selStart() const
{
    return m_doc.viewToOffset(textCursor().selectionStart());
}

int RichSurface::selLength() const
{
    const QTextCursor c = textCursor();
    return m_doc.viewToOffset(c.selectionEnd()) - m_doc.viewToOffset(c.selectionStart());
}

void RichSurface::select(int start, int length)
{
    using Inside = OffsetMap::Inside;
    const int total = m_doc.length();
    start = std::clamp(start, 0, total);
    const int end = std::clamp(start + std::max(length, 0), start, total);
    const int from = m_doc.toPosition(start, Inside::Before);
    QTextCursor c = textCursor();
    if (end > start) {
        // Neither end takes a soft break in.
        c.setPosition(m_doc.viewPosition(from, Inside::After));
        c.setPosition(m_doc.viewPosition(m_doc.toPosition(end, Inside::After), Inside::Before),
            QTextCursor::KeepAnchor);
    } else {
        c.setPosition(m_doc.viewPosition(from));
    }
    setTextCursor(c);
}

void RichSurface::setSelStart(int offset)
{
    select(offset, 0);
}

void RichSurface::setSelLength(int length)
{
    select(selStart(), length);
}

QString RichSurface::selText() const
{
    // Qt's selected text would hold a soft break as a paragraph's.
    return m_doc.text(selStart(), selLength());
}

void RichSurface::setSelText(const QString& s)
{
    const QTextCharFormat typing = textCursor().charFormat();
    const int after = m_doc.replace(selStart(), selLength(), s, &typing);
    setSelStart(after);
}

QString RichSurface::plainText(int start, int length) const
{
    QString text = m_doc.text(start, length).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& ch : text) {
        switch (ch.unicode()) {
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xfdd0: // the start and end of a frame
        case 0xfdd1:
            ch = u'\n';
            break;
        case QChar::Nbsp:
            ch = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

// ---- attributes ---------------------------------------------------------

template <typename F>
std::optional<std::invoke_result_t<F, const QTextCharFormat&>> RichSurface::uniform(F get) const
{
    using T = std::invoke_result_t<F, const QTextCharFormat&>;
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return get(currentCharFormat());
    const int from = c.selectionStart();
    const int to = c.selectionEnd();
    std::optional<T> value;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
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

std::optional<ColorValue> RichSurface::selColor() const
{
    const QTextCursor c = textCursor();
    const int from = m_doc.rawPosition(c.selectionStart());
    const UniformColor u = c.hasSelection()
        ? m_doc.rangeColor(from, m_doc.rawPosition(c.selectionEnd()) - from)
        : UniformColor { false, m_doc.typingColor() };
    if (u.mixed)
        return std::nullopt;
    return u.color ? *u.color : toColorValue(palette().color(QPalette::Text));
}

std::optional<QString> RichSurface::selFontName() const
{
    const QFont fallback = document()->defaultFont();
    return uniform([fallback](const QTextCharFormat& f) { return familyOf(f, fallback); });
}

std::optional<double> RichSurface::selFontSize() const
{
    const QFont fallback = document()->defaultFont();
    return uniform([fallback](const QTextCharFormat& f) { return pointSizeOf(f, fallback); });
}

std::optional<bool> RichSurface::selBold() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; });
}

std::optional<bool> RichSurface::selItalic() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontItalic(); });
}

std::optional<bool> RichSurface::selUnderline() const
{
    return uniform([](const QTextCharFormat& f) { return f.fontUnderline(); });
}

// Into the selection when there is one, else into the typing format.
void RichSurface::mergeSel(const QTextCharFormat& f)
{
    ScriptDocument::CaptureScope formatting(m_doc, ScriptDocument::Capture::Format);
    mergeCurrentCharFormat(f);
}

void RichSurface::setSelColor(ColorValue c)
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        const int from = m_doc.rawPosition(cursor.selectionStart());
        m_doc.recolor(from, m_doc.rawPosition(cursor.selectionEnd()) - from, c);
    } else {
        m_doc.setTypingColor(c);
    }
}

void RichSurface::setSelFontName(const QString& name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList { name });
    mergeSel(f);
}

void RichSurface::setSelFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeSel(f);
}

void RichSurface::setSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSel(f);
}

void RichSurface::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSel(f);
}

void RichSurface::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSel(f);
}

ColorValue RichSurface::backColor() const
{
    return toColorValue(palette().color(QPalette::Base));
}

void RichSurface::setBackColor(ColorValue c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(c));
    p.setColor(QPalette::Window, toQColor(c)); // the wrap margin beside the text
    setPalette(p);
}

// ---- state and geometry -----------------------------------------------

void RichSurface::setLocked(bool on)
{
    m_locked = on;
    setReadOnly(on);
    if (on) // keep the caret and keyboard selection while no edits are allowed
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    else
        setTextInteractionFlags(Qt::TextEditorInteraction);
}

void RichSurface::setSurfaceVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    viewport()->setUpdatesEnabled(on);
    m_gutter->setUpdatesEnabled(on);
    if (on) {
        viewport()->update();
        m_gutter->update();
    }
}

double RichSurface::twipsPerPixelX()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return 1440.0 / (s ? s->logicalDotsPerInchX() : 96.0);
}

double RichSurface::twipsPerPixelY()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return 1440.0 / (s ? s->logicalDotsPerInchY() : 96.0);
}

void RichSurface::moveTwips(double left, double top, double width, double height)
{
    setGeometry(qRound(left / twipsPerPixelX()), qRound(top / twipsPerPixelY()),
        qRound(width / twipsPerPixelX()), qRound(height / twipsPerPixelY()));
}

double RichSurface::widthTwips() const
{
    return width() * twipsPerPixelX();
}

void RichSurface::setRightMargin(double twips)
{
    m_rightMargin = twips;
    updateViewportMargin();
}

void RichSurface::updateViewportMargin()
{
    const int gutter = gutterWidth();
    int right = 0;
    if (m_rightMargin > 0) {
        const int wrapPx = qRound(m_rightMargin / twipsPerPixelX());
        const int scroll = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
        right = std::max(0, width() - 2 * frameWidth() - scroll - gutter - wrapPx);
    }
    setViewportMargins(gutter, 0, right, 0);
    placeGutter();
}

// ---- line numbers -----------------------------------------------------------

void RichSurface::setLineNumbers(bool on)
{
    if (m_lineNumbers == on)
        return;
    m_lineNumbers = on;
    m_gutter->setVisible(on);
    updateViewportMargin();
}

void RichSurface::setGutterColors(ColorValue text, ColorValue back)
{
    m_gutterText = text;
    m_gutterBack = back;
    m_gutter->update();
}

void RichSurface::setGutterFont(const QFont& font)
{
    m_gutterFont = font;
    if (m_lineNumbers)
        updateViewportMargin();
    m_gutter->update();
}

QFont RichSurface::gutterFont() const
{
    return m_gutterFont ? *m_gutterFont : document()->defaultFont();
}

QWidget* RichSurface::gutter() const
{
    return m_gutter;
}

int RichSurface::gutterWidth() const
{
    if (!m_lineNumbers)
        return 0;
    const QFontMetrics fm(gutterFont(), m_gutter);
    return kGutterPadLeft + m_gutterDigits * fm.horizontalAdvance(QLatin1Char('9')) + kGutterPadRight;
}

// Qt lays out every line again, and keeps a layout made for each, whenever
// the viewport's width changes; after a load that is hundreds of thousands
// of lines. So the view takes the width the new text needs (the scroll bar
// shown, the gutter as wide as its line count) while the document is empty,
// before the text goes in.
void RichSurface::prepareWidthFor(int blocks)
{
    m_replacing = true;
    m_barPolicy = verticalScrollBarPolicy();
    m_pendingDigits = digitsOf(blocks);
    // The old text is cleared first, which a single block does not announce:
    // its one layout is cheap to redo.
    if (document()->blockCount() == 1)
        applyPreparedWidth();
}

void RichSurface::applyPreparedWidth()
{
    if (m_pendingDigits == 0)
        return;
    m_gutterDigits = std::exchange(m_pendingDigits, 0);
    // The scroll bar stays while the text goes in; once it is in, it goes
    // only if the text fits, where there are few lines to lay out again.
    if (m_barPolicy == Qt::ScrollBarAsNeeded)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateViewportMargin();
}

void RichSurface::settleWidth()
{
    applyPreparedWidth();
    m_replacing = false;
    if (verticalScrollBarPolicy() != m_barPolicy)
        setVerticalScrollBarPolicy(m_barPolicy);
    // A loaded plain text may bring another default font, and Qt may break
    // the text other than counted.
    m_gutterDigits = digitsOf(m_doc.lineCount());
    updateViewportMargin();
}

// Every change of the line count changes the block count too.
void RichSurface::countChanged()
{
    if (m_replacing) {
        // The old text is gone: the cheapest moment for a new width.
        if (document()->isEmpty())
            applyPreparedWidth();
        return;
    }
    const int digits = digitsOf(m_doc.lineCount());
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    if (m_lineNumbers)
        updateViewportMargin();
}

void RichSurface::placeGutter()
{
    if (!m_lineNumbers)
        return;
    const QRect v = viewport()->geometry();
    m_gutter->setGeometry(v.left() - gutterWidth(), v.top(), gutterWidth(), v.height());
}

void RichSurface::paintGutter(QPaintEvent* e)
{
    const QRect area = e->rect();
    // The same blocks as the viewport, so each is styled before it is laid out.
    styleVisibleBlocks(area);
    QPainter p(m_gutter);
    p.fillRect(area, m_gutterBack ? toQColor(*m_gutterBack) : palette().color(QPalette::Base));
    const QFont font = gutterFont();
    p.setFont(font);
    p.setPen(m_gutterText ? toQColor(*m_gutterText) : palette().color(QPalette::Text));
    const QFontMetrics fm(font, m_gutter);
    const int right = m_gutter->width() - kGutterPadRight;
    m_painted = {};
    QTextBlock b = firstVisibleBlock();
    // A block that shows more of the line above has no number of its own.
    int number = m_doc.lineOf(b) + 1;
    qreal top = blockBoundingGeometry(b).translated(contentOffset()).top();
    for (bool first = true; b.isValid() && top <= area.bottom(); b = b.next(), first = false) {
        const bool startsLine = !m_doc.continuesLine(b);
        if (startsLine && !first)
            ++number;
        const qreal height = blockBoundingRect(b).height();
        if (startsLine && b.isVisible() && top + height >= area.top()) {
            // On the baseline of the paragraph's first line, whatever its font.
            qreal baseline = top + fm.ascent();
            if (const QTextLayout* layout = b.layout(); layout && layout->lineCount() > 0)
                baseline = top + layout->lineAt(0).y() + layout->lineAt(0).ascent();
            const QString digits = QString::number(number);
            p.drawText(QPointF(right - fm.horizontalAdvance(digits), baseline), digits);
            if (m_painted.count++ == 0)
                m_painted.first = number;
            m_painted.last = number;
        }
        top += height;
    }
}

// ---- events -------------------------------------------------------------

std::optional<QChar> RichSurface::keyCode(const QKeyEvent& e)
{
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(ctrl ? 10 : 13);
    case Qt::Key_Tab:
        return mods == Qt::NoModifier ? std::optional(QChar(9)) : std::nullopt;
    case Qt::Key_Backspace:
        return QChar(8);
    default:
        break;
    }
    if (ctrl) {
        if (mods & Qt::AltModifier)
            return std::nullopt;
        switch (e.key()) {
        case Qt::Key_Z:
            return QChar(26);
        case Qt::Key_BracketLeft:
            return QChar(27);
        case Qt::Key_Backslash:
            return QChar(28);
        case Qt::Key_BracketRight:
            return QChar(29);
        default:
            return std::nullopt;
        }
    }
    if (e.text().isEmpty() || !e.text().at(0).isPrint())
        return std::nullopt;
    return e.text().at(0);
}

void RichSurface::typeNow(const QString& keys)
{
    for (QChar c : keys) {
        const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        ++m_simulating;
        keyPressEvent(&e);
        --m_simulating;
        m_doc.reportUserEdit();
    }
}

void RichSurface::typeQueued(const QString& keys)
{
    m_queued += keys;
    if (!m_drainPosted) {
        m_drainPosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
}

bool RichSurface::event(QEvent* e)
{
    if (e->type() == QEvent::User) {
        m_drainPosted = false;
        typeQueuedNow();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void RichSurface::typeQueuedNow()
{
    // One key each, as if typed one after another.
    while (!m_queued.isEmpty()) {
        const QChar c = m_queued.front();
        m_queued.remove(0, 1);
        ScriptDocument::UserEditScope edit(m_doc);
        typeNow(QString(c));
    }
}

void RichSurface::keyPressEvent(QKeyEvent* e)
{
    // A key the user typed after keys still queued comes after them.
    if (m_simulating == 0)
        typeQueuedNow();
    ScriptDocument::UserEditScope edit(m_doc);
    KeyDownArgs down { e->key(), e->modifiers(), e->text(), false };
    emit KeyDown(down);
    if (down.drop) {
        e->accept();
        return;
    }
    if (const std::optional<QChar> code = keyCode(*e)) {
        KeyPressArgs press { *code, false };
        emit KeyPress(press);
        if (press.drop) {
            e->accept();
            return;
        }
    }
    crossSoftBreak(*e);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && !isReadOnly()) {
        // An ordinary break: not a line separator inside the paragraph
        // (Shift), nor nothing at all (Control), which the key rules would
        // take for a break.
        textCursor().insertBlock();
        ensureCursorVisible();
        e->accept();
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
}

// A soft break is not in the text, so no key may act on it or stop at it:
// the caret goes to the break's other side (the same position of the text)
// and Qt's handling of the key goes on from there.
void RichSurface::crossSoftBreak(const QKeyEvent& e)
{
    QTextCursor c = textCursor();
    const int at = c.position();
    const QTextBlock block = c.block();
    const bool selected = c.hasSelection();
    const bool edits = !selected && !isReadOnly();
    // As Qt tells these keys.
    const bool backspace = e.key() == Qt::Key_Backspace && !(e.modifiers() & ~Qt::ShiftModifier);
    const bool extend
        = e.matches(QKeySequence::SelectPreviousChar) || e.matches(QKeySequence::SelectNextChar);
    int to = -1;
    if (at == block.position() && m_doc.continuesLine(block)) {
        if ((backspace && edits) || (e.matches(QKeySequence::MoveToPreviousChar) && !selected)
            || e.matches(QKeySequence::SelectPreviousChar))
            to = at - 1;
    } else if (at == block.position() + block.length() - 1 && m_doc.isSoftBreak(at)) {
        if ((e.matches(QKeySequence::Delete) && edits)
            || (e.matches(QKeySequence::MoveToNextChar) && !selected)
            || e.matches(QKeySequence::SelectNextChar))
            to = at + 1;
    }
    if (to < 0)
        return;
    c.setPosition(to, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(c);
}

void RichSurface::inputMethodEvent(QInputMethodEvent* e)
{
    ScriptDocument::UserEditScope edit(m_doc);
    {
        ScriptDocument::CaptureScope merged(m_doc, ScriptDocument::Capture::MergedInput);
        // The block's formats are the input method's until it is styled.
        const QScopedValueRollback<bool> composing(m_inInputMethod, true);
        QPlainTextEdit::inputMethodEvent(e);
    }
    // A composition puts its own formats in place of the block's colours,
    // and its end leaves none: the block is styled afresh with both.
    QTextBlock block = textCursor().block();
    const QTextLayout* layout = block.layout();
    m_preeditFormats = layout && !layout->preeditAreaText().isEmpty() ? layout->formats()
                                                                      : QList<QTextLayout::FormatRange> {};
    block.setUserState(-1);
    viewport()->update();
}

void RichSurface::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    ScriptDocument::UserEditScope edit(m_doc);
    QTextCursor c = textCursor();
    c.insertText(normalizeBreaks(source->text()));
    setTextCursor(c);
    ensureCursorVisible();
}

// Copied or dragged out: the document's text, never a soft break.
QMimeData* RichSurface::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(plainText(selStart(), selLength()));
    return data;
}

void RichSurface::mousePressEvent(QMouseEvent* e)
{
    emit MouseDown(e->button(), e->modifiers(), e->position().toPoint());
    QPlainTextEdit::mousePressEvent(e);
}

void RichSurface::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    updateViewportMargin();
}

// ---- colours --------------------------------------------------------------

void RichSurface::paintEvent(QPaintEvent* e)
{
    styleVisibleBlocks(e->rect());
    QPlainTextEdit::paintEvent(e);
    paintWavyMarks(e->rect());
}

void RichSurface::setWavyMarks(std::vector<int> positions, ColorValue color, bool moved)
{
    if (positions == m_wavyMarks && color == m_wavyColor)
        return;
    const bool repaint = !moved || positions.size() != m_wavyMarks.size() || color != m_wavyColor;
    m_wavyMarks = std::move(positions);
    m_wavyColor = color;
    if (repaint)
        viewport()->update();
}

void RichSurface::paintWavyMarks(const QRect& area)
{
    m_wavyPainted = 0;
    if (m_wavyMarks.empty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(redOf(m_wavyColor), greenOf(m_wavyColor), blueOf(m_wavyColor)), 1));
    QTextBlock b = firstVisibleBlock();
    qreal top = blockBoundingGeometry(b).translated(contentOffset()).top();
    for (; b.isValid() && top <= area.bottom(); b = b.next()) {
        top += blockBoundingRect(b).height();
        // The block's characters, its break unless a soft one (the position
        // after it is the next block's first character).
        const int from = m_doc.rawPosition(b.position());
        const int end = b.position() + b.length() - 1;
        const int to = from + b.length() - (m_doc.isSoftBreak(end) ? 1 : 0);
        auto it = std::lower_bound(m_wavyMarks.begin(), m_wavyMarks.end(), from);
        for (; it != m_wavyMarks.end() && *it < to; ++it) {
            const int at = b.position() + (*it - from);
            QTextCursor c(document());
            c.setPosition(at);
            const QRect left = cursorRect(c);
            c.setPosition(std::min(at + 1, document()->characterCount() - 1));
            const QRect right = cursorRect(c);
            const int width = right.top() == left.top() && right.left() > left.left()
                ? right.left() - left.left()
                : fontMetrics().horizontalAdvance(QLatin1Char('x'));
            // A zigzag two pixels high under the character.
            const int y = left.bottom();
            QPolygon wave;
            for (int x = 0; x <= width; x += 2)
                wave << QPoint(left.left() + x, y - ((x / 2) % 2) * 2);
            painter.drawPolyline(wave);
            ++m_wavyPainted;
        }
    }
}

void RichSurface::styleVisibleBlocks(const QRect& area)
{
    if (!m_doc.canStyle())
        return;
    QTextBlock b = firstVisibleBlock();
    forgetOldestStyles(b.blockNumber());
    // Block by block down from the top, as the base paints them. Each block
    // is styled before its geometry is asked for: styling drops the lines
    // of its layout.
    qreal top = contentOffset().y();
    for (; b.isValid() && top <= area.bottom(); b = b.next()) {
        if (!m_doc.isStyled(b))
            styleBlock(b);
        top += blockBoundingRect(b).height();
    }
}

const QTextCharFormat& RichSurface::formatOf(ColorValue color)
{
    auto it = m_formats.find(color);
    if (it == m_formats.end()) {
        QTextCharFormat f;
        f.setForeground(toQColor(color));
        it = m_formats.insert(color, f);
    }
    return *it;
}

QList<QTextLayout::FormatRange> RichSurface::formatsOf(const QTextBlock& block)
{
    // A block's characters follow one another in the text too.
    const int start = m_doc.rawPosition(block.position());
    const int length = block.length() - 1;
    QList<QTextLayout::FormatRange> formats;
    const QTextLayout* layout = block.layout();
    const bool composing = layout && !layout->preeditAreaText().isEmpty();
    const int preeditAt = composing ? layout->preeditAreaPosition() : -1;
    const int preeditLength = composing ? int(layout->preeditAreaText().size()) : 0;
    m_doc.colors().forEachRun(start, length, [&](const LayerRun& run) {
        if (!run.color)
            return;
        const QTextCharFormat& f = formatOf(*run.color);
        int from = run.start - start;
        const int to = from + run.length;
        // The layout's text has the composition inserted at its position.
        if (composing && from < preeditAt && to > preeditAt) {
            formats.append({ from, preeditAt - from, f });
            from = preeditAt;
        }
        const int shift = composing && from >= preeditAt ? preeditLength : 0;
        formats.append({ from + shift, to - from, f });
    });
    if (composing)
        formats += m_preeditFormats; // last, so the composition's look wins
    return formats;
}

void RichSurface::styleBlock(QTextBlock& block)
{
    const QList<QTextLayout::FormatRange> formats = formatsOf(block);
    setLayoutFormats(block, formats);
    m_doc.markStyled(block);
    if (!formats.isEmpty())
        m_styled.push_back(block.blockNumber());
}

void RichSurface::styleEditedBlocks(int position, int length)
{
    if (m_inInputMethod)
        return;
    // Qt is reporting the edit: the formats set now ride on the layout it
    // makes next, so the edited blocks are laid out once.
    const QTextBlock first = document()->findBlock(position);
    const QTextBlock last = document()->findBlock(position + length);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (QTextLayout* layout = b.layout()) {
            const QList<QTextLayout::FormatRange> formats = formatsOf(b);
            if (!formats.isEmpty() || !layout->formats().isEmpty()) {
                // Its lines are still those before the edit.
                const bool measured = b == last && b == first && layout->lineCount() > 0;
                const std::optional<qreal> before
                    = measured ? std::optional(m_layout->blockBoundingRect(b).height()) : std::nullopt;
                layout->setFormats(formats);
                m_layout->restyled(before);
            }
            m_doc.markStyled(b);
            if (!formats.isEmpty())
                m_styled.push_back(b.blockNumber());
        }
        if (b == last)
            break;
    }
}

void RichSurface::setLayoutFormats(QTextBlock& block, const QList<QTextLayout::FormatRange>& formats)
{
    QTextLayout* layout = block.layout();
    if (!layout || (formats.isEmpty() && layout->formats().isEmpty()))
        return;
    // Without the blocker the layout would ask for a repaint of the whole
    // viewport at every block styled.
    QSignalBlocker quiet(document()->documentLayout());
    layout->setFormats(formats);
    m_layout->recoloured();
    // Settles the change setFormats left pending in the document, which
    // would otherwise ride on the next edit.
    document()->markContentsDirty(block.position(), block.length());
}

void RichSurface::forgetOldestStyles(int firstVisible)
{
    if (m_styled.size() <= kStyledBlocks)
        return;
    const int visibleBlocks = std::max(1, viewport()->height() / std::max(1, fontMetrics().height())) + 1;
    while (m_styled.size() > kStyledBlocks) {
        const int number = m_styled.front();
        m_styled.pop_front();
        // Numbers move with edits: a block forgotten by mistake is styled
        // again when it is shown, and the shown ones are never forgotten.
        if (number >= firstVisible && number <= firstVisible + visibleBlocks)
            continue;
        QTextBlock b = document()->findBlockByNumber(number);
        if (!b.isValid())
            continue;
        setLayoutFormats(b, {});
        b.setUserState(-1);
    }
}

} // namespace zarn
