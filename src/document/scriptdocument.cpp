#include "scriptdocument.h"

#include "document/charformat.h"
#include "document/filestore.h"
#include "document/memorybudget.h"
#include "document/rtfcodec.h"
#include "document/textmatch.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <unordered_set>

namespace zarn {

namespace {

constexpr QChar kParagraph = QChar::ParagraphSeparator;
constexpr size_t kColorChunk = 4096;
// A recolour over more blocks than this restyles every block when shown,
// rather than marking each.
constexpr int kMarkedBlocks = 64;
// Up to this many characters are read one by one; more, block by block.
constexpr int kCharacterReads = 256;
// A change's blocks are looked at one by one up to this span; a longer one
// is looked at only in its long lines.
constexpr int kWalkedSpan = 4 * SoftBreaks::kLongest;

// A document reports its changes only while it has a layout; until a view
// brings its own, this one keeps edit capture working without building the
// full rich layout Qt would otherwise make.
class HeadlessLayout : public QAbstractTextDocumentLayout {
public:
    explicit HeadlessLayout(QTextDocument* doc)
        : QAbstractTextDocumentLayout(doc)
    {
    }
    void draw(QPainter*, const PaintContext&) override { }
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override { }
};

// Whether the layer can hold every colour of the runs.
bool fitsColorTable(const std::vector<RichRun>& runs)
{
    std::unordered_set<ColorValue> colors;
    for (const RichRun& r : runs)
        if (r.format.color && colors.insert(*r.format.color).second
            && int(colors.size()) > ColorLayer::kMaxColors)
            return false;
    return true;
}

bool sameFont(const RichFormat& a, const RichFormat& b)
{
    return a.fontName == b.fontName && a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline;
}

// The font part: colours live in the layer.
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
    return cf;
}

// Without colour: the layer has it.
RichFormat toRichFormat(const QTextCharFormat& f, const QFont& fallback)
{
    RichFormat r;
    r.fontName = familyOf(f, fallback);
    r.pointSize = pointSizeOf(f, fallback);
    r.bold = f.fontWeight() > QFont::Normal;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    return r;
}

// The font part as the run list keeps it: what the format leaves unset
// stays empty, so the default font of the moment applies.
RichFormat fontsOf(const QTextCharFormat& f)
{
    RichFormat r;
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            r.fontName = families.first();
    }
    r.pointSize = std::max(0.0, f.fontPointSize());
    r.bold = f.fontWeight() > QFont::Normal;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    return r;
}

// The characters Qt turns into paragraph breaks, as the one it keeps.
void toRawBreaks(QString& text)
{
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\n' || u == u'\r' || u == 0xFDD0 || u == 0xFDD1)
            ch = kParagraph;
    }
}

// The document's raw text of [position, position + length), block by block.
QString rawFromDocument(const QTextDocument* doc, int position, int length)
{
    QString out;
    out.reserve(length);
    for (QTextBlock b = doc->findBlock(position); b.isValid() && out.size() < length; b = b.next()) {
        const QString t = b.text();
        const int within = std::max(0, position + int(out.size()) - b.position());
        if (within < t.size())
            out += QStringView(t).mid(within, length - out.size());
        if (out.size() < length && b.next().isValid())
            out += kParagraph;
    }
    return out;
}

} // namespace

ScriptDocument::CaptureScope::CaptureScope(ScriptDocument& doc, Capture mode)
    : m_doc(doc)
    , m_previous(doc.m_mode)
{
    // An edit of the user's still pending is reported before a program's,
    // so the two are never folded together.
    const bool program = mode == Capture::Program || mode == Capture::Batch || mode == Capture::Replacement;
    if (program && !m_doc.isProgramMode() && m_doc.m_tracked.hasEdits()) {
        m_doc.emitChange();
        emit m_doc.UserEdited();
    }
    m_doc.m_mode = mode;
}

ScriptDocument::CaptureScope::~CaptureScope()
{
    m_doc.m_mode = m_previous;
}

ScriptDocument::UserEditScope::UserEditScope(ScriptDocument& doc)
    : m_doc(doc)
{
    m_doc.flushUserEdit();
    ++m_doc.m_userScopes;
}

ScriptDocument::UserEditScope::~UserEditScope()
{
    if (--m_doc.m_userScopes == 0)
        m_doc.flushUserEdit();
}

ScriptDocument::ScriptDocument(QObject* parent)
    : QObject(parent)
    , m_doc(new QTextDocument(this))
    , m_map(m_doc, &m_soft)
    , m_tracked(m_map)
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->setDocumentLayout(new HeadlessLayout(m_doc));
    m_baseFont = m_doc->defaultFont();
    connect(m_doc, &QTextDocument::contentsChange, this, &ScriptDocument::onContentsChange);
}

ScriptDocument::~ScriptDocument() = default;

// ---- edit capture ---------------------------------------------------------

void ScriptDocument::onContentsChange(int position, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;
    // A new content is marked stale whole when it is in.
    if (m_mode == Capture::Replacement) {
        invalidateOffsets();
        return;
    }
    const QScopedValueRollback<bool> reporting(m_inReport, true);
    // Qt may hand a split or joined block another's layout and state.
    const bool marked = markStaleView(position, added);
    const bool edit
        = m_mode == Capture::Soft ? (invalidateOffsets(), false) : followChange(position, removed, added);
    // The layer is in step now, and Qt lays the blocks out next. Inside a
    // batch it is not, until the batch ends.
    if (marked && m_mode != Capture::Layout && m_mode != Capture::Batch)
        emit blocksEdited(position, added);
    if (edit && !isProgramMode())
        queueFlush();
}

bool ScriptDocument::followChange(int position, int removed, int added)
{
    // Our own format calls change no text; a count that differs is an edit
    // whatever is running.
    if (m_mode == Capture::Format && removed == added) {
        readViewFormats(position, added);
        return false;
    }
    // A batch follows the text itself; a new layout changes no format.
    if (m_mode == Capture::Batch || m_mode == Capture::Layout) {
        invalidateOffsets();
        return false;
    }
    // Qt reports a format change as the same count removed and added.
    if (removed == added && sameAsTracked(position, added)) {
        invalidateOffsets();
        readViewFormats(position, added);
        return false;
    }
    dropTextCache();
    return captureEdit(position, removed, added);
}

void ScriptDocument::dropTextCache()
{
    // Freed, not only marked: a 10 MB text holds 20 MB.
    m_textCache = QString();
    m_textCacheValid = false;
}

bool ScriptDocument::sameAsTracked(int position, int length) const
{
    const GapBuffer& tracked = m_tracked.text();
    const int viewLength = m_doc->characterCount() - 1;
    // A block format change that reaches the end counts the final separator.
    if (position + length == viewLength + 1 && viewTextLength() == tracked.size())
        --length;
    if (position < 0 || position + length > viewLength)
        return false;
    const int raw = m_soft.toRaw(position);
    if (const std::vector<int> soft = m_soft.within(position, length); !soft.empty()) {
        // The view's text with its soft breaks taken out, where they must be.
        QString view = rawFromDocument(m_doc, position, length);
        for (auto it = soft.rbegin(); it != soft.rend(); ++it) {
            if (view.at(*it - position) != kParagraph)
                return false;
            view.remove(*it - position, 1);
        }
        return raw + view.size() <= tracked.size() && view == tracked.mid(raw, view.size());
    }
    if (raw + length > tracked.size())
        return false;
    // Each characterAt is a tree search: a long range is read block by block.
    if (length > kCharacterReads)
        return rawFromDocument(m_doc, position, length) == tracked.mid(raw, length);
    for (int i = 0; i < length; ++i)
        if (m_doc->characterAt(position + i) != tracked.at(raw + i))
            return false;
    return true;
}

bool ScriptDocument::captureEdit(int position, int removed, int added)
{
    const int length = m_doc->characterCount() - 1;
    // The view before the edit: the tracked copy and the soft breaks.
    const int viewBefore = m_tracked.size() + m_soft.count();
    // A change that reaches the end may count the final separator on both
    // sides (a layout's formats cover it).
    if (position + added == length + 1 && removed > 0 && viewBefore - removed + added == length) {
        --removed;
        --added;
    }
    // Whole-document replacements report the final separator too; resync
    // rather than trust counts that do not add up.
    if (position < 0 || position + added > length || viewBefore - removed + added != length) {
        resync();
        return true;
    }
    TrackedEdit e;
    QString& now = e.text;
    if (added <= kCharacterReads) {
        now.resize(added);
        for (int i = 0; i < added; ++i)
            now[i] = m_doc->characterAt(position + i);
    } else {
        now = rawFromDocument(m_doc, position, added);
    }
    const int reportedAt = position;
    const int reported = added;
    // Soft breaks the edit took away with the text around them; those in
    // what is the same on either side stay.
    const std::vector<int> gone = m_soft.within(position, removed);
    int raw = m_soft.toRaw(position);
    if (m_mode == Capture::MergedInput || !gone.empty()) {
        // What the view held: the tracked text with the soft breaks in it.
        QString before = m_tracked.text().mid(raw, removed - int(gone.size()));
        for (int at : gone)
            before.insert(at - position, kParagraph);
        qsizetype head = 0;
        while (head < before.size() && head < now.size() && before[head] == now[head])
            ++head;
        qsizetype tail = 0;
        while (tail < before.size() - head && tail < now.size() - head
            && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        std::vector<int> kept;
        int softInHead = 0;
        int softInMiddle = 0;
        for (int at : gone) {
            if (at - position < head) {
                kept.push_back(at);
                ++softInHead;
            } else if (at - position >= before.size() - tail) {
                kept.push_back(at + added - removed);
            } else {
                ++softInMiddle;
            }
        }
        m_soft.edited(position, removed, added);
        m_soft.reinstate(kept);
        if (head + tail == before.size() && head + tail == now.size()) {
            readViewFormats(reportedAt, reported);
            return false; // only formats changed
        }
        raw += int(head) - softInHead;
        removed = int(before.size() - head - tail) - softInMiddle;
        added = int(now.size() - head - tail);
        if (removed == 0 && added == 0)
            return false; // only soft breaks went
        now = now.mid(head, added);
    } else {
        m_soft.edited(position, removed, added);
    }
    e.position = raw;
    e.removed = removed;
    // Replaced text takes the colour of its first character.
    e.color = m_nextEditColorSet ? m_nextEditColor
        : removed > 0            ? m_tracked.colors().colorAt(raw)
                                 : insertionColor(raw);
    m_nextEditColorSet = false;
    // Each new character's font is Qt's; formats around a merged edit may
    // have changed with it.
    if (reported == added)
        e.fonts = formatsInDocument(raw, added);
    m_tracked.apply(e);
    followCaret(raw, removed, added);
    if (reported != added)
        readViewFormats(reportedAt, reported);
    return true;
}

void ScriptDocument::followCaret(int position, int removed, int added)
{
    if (m_caret > position)
        m_caret = std::max(position, m_caret - removed) + (m_caret >= position + removed ? added : 0);
}

void ScriptDocument::resync()
{
    invalidateOffsets();
    const int was = m_tracked.size();
    const std::optional<ColorValue> color = insertionColor(0);
    QString raw = m_doc->toRawText();
    // The soft breaks are taken out where they still stand; where they do
    // not, the view is trusted as it is.
    const std::vector<int>& soft = m_soft.viewPositions();
    if (std::all_of(
            soft.begin(), soft.end(), [&](int at) { return at < raw.size() && raw[at] == kParagraph; })) {
        for (auto it = soft.rbegin(); it != soft.rend(); ++it)
            raw.remove(*it, 1);
    } else {
        m_soft.clear();
    }
    const int size = int(raw.size());
    ColorLayer colors;
    colors.reset(size, color);
    FormatRuns fonts = formatsInDocument(0, size);
    const std::optional<ColorValue> start = was > 0 ? m_tracked.colors().colorAt(0) : m_tracked.startColor();
    m_tracked.assign(std::move(raw), std::move(colors), std::move(fonts), start);
    followCaret(0, was, size);
    ++m_generation;
    dropTextCache();
}

int ScriptDocument::offsetOfPosition(int position) const
{
    // Straight from Qt's blocks: the map keeps the block of the reads,
    // which an edit elsewhere should not move.
    const QTextBlock b = m_doc->findBlock(m_soft.toView(position, false));
    return position + b.blockNumber() - m_soft.before(b.position());
}

void ScriptDocument::emitChange(bool wholeContent)
{
    RawSpan span;
    m_lastEdits = m_tracked.takeEdits(&span);
    DocumentChange change;
    change.raw = span;
    change.edits = &m_lastEdits;
    change.wholeContent = wholeContent;
    if (!m_lastEdits.empty()) {
        change.position = offsetOfPosition(span.position);
        change.added = offsetOfPosition(span.position + span.added) - change.position;
        // The edits added this many breaks more than they removed; the span's
        // other breaks were there before too.
        change.linesAdded = change.added - span.added;
        change.linesRemoved = change.linesAdded - (span.addedBreaks - span.removedBreaks);
        change.removed = span.removed + change.linesRemoved;
    }
    emit Change();
    emit changed(change);
    if (!m_lastEdits.empty() && !wholeContent)
        boundLines(span.position, span.added);
}

void ScriptDocument::queueFlush()
{
    if (m_userScopes > 0 || m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushQueued = false;
            flushUserEdit();
        },
        Qt::QueuedConnection);
}

void ScriptDocument::reportUserEdit()
{
    if (isProgramMode() || !m_tracked.hasEdits())
        return;
    emitChange();
    emit UserEdited();
}

void ScriptDocument::flushUserEdit()
{
    if (m_userScopes > 0)
        return;
    reportUserEdit();
}

// ---- long lines ---------------------------------------------------------------

void ScriptDocument::boundLines(int position, int length)
{
    // Never inside Qt's own report, where the document cannot be edited.
    if (m_inReport)
        return;
    if (length <= kWalkedSpan) {
        QTextBlock first = m_doc->findBlock(m_soft.toView(position, false));
        QTextBlock last = m_doc->findBlock(m_soft.toView(position + length, true));
        if (!first.isValid() || !last.isValid())
            return;
        // A neighbour on either side may be joined to an edited block.
        boundBlocks(first.previous().isValid() ? first.previous() : first,
            last.next().isValid() ? last.next() : last);
        return;
    }
    // A long span (Replace All, a paste) is looked at only in its lines that
    // may want a cut or a join, found in the text rather than block by block.
    const QStringView raw = m_tracked.contiguous();
    const int end = std::min(position + length, int(raw.size()));
    for (int from = position > 0 ? int(raw.lastIndexOf(kParagraph, position - 1)) + 1 : 0; from <= end;) {
        qsizetype to = raw.indexOf(kParagraph, from);
        if (to < 0)
            to = raw.size();
        const int viewFrom = m_soft.toView(from, false);
        const int viewTo = m_soft.toView(int(to), false);
        if (to - from > SoftBreaks::kLongest || !m_soft.within(viewFrom, viewTo - viewFrom).empty())
            boundBlocks(m_doc->findBlock(viewFrom), m_doc->findBlock(viewTo));
        from = int(to) + 1;
    }
}

void ScriptDocument::boundBlocks(const QTextBlock& first, const QTextBlock& last)
{
    struct Change {
        int at;
        bool join; // else a cut
    };
    std::vector<Change> changes;
    int joined = 0; // the length of the block the one above is now part of
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const int len = b.length() - 1;
        // An empty piece is always joined; a long block may be joined to one
        // and cut after, both from the positions as they are now.
        const bool join
            = b != first && continuesLine(b) && (joined == 0 || joined + len <= SoftBreaks::kPiece);
        if (join)
            changes.push_back({ b.position() - 1, true });
        joined = join ? joined + len : len;
        if (len > SoftBreaks::kLongest) {
            std::vector<int> cuts;
            SoftBreaks::cutLine(b.text(), 0, len, cuts);
            for (int at : cuts)
                changes.push_back({ b.position() + at, false });
            joined = len - cuts.back();
        }
        if (b == last)
            break;
    }
    if (changes.empty())
        return;
    CaptureScope cutting(*this, Capture::Soft);
    static const QString separator(kParagraph);
    QTextCursor c(m_doc);
    c.beginEditBlock();
    // Last first, so the positions before stay as they were; the soft
    // breaks are told first, so a block Qt reports is read in step.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->join) {
            m_soft.removed(it->at);
            c.setPosition(it->at);
            c.setPosition(it->at + 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else {
            m_soft.inserted(it->at);
            c.setPosition(it->at);
            c.insertText(separator);
        }
    }
    c.endEditBlock();
    invalidateOffsets();
}

void ScriptDocument::relearnSoftBreaks()
{
    // Any separator of the view that the tracked copy has no break for is
    // soft; which of two neighbours is which does not change a position.
    std::vector<int> soft;
    const GapBuffer& text = m_tracked.text();
    int raw = 0;
    for (QTextBlock b = m_doc->firstBlock(); b.isValid() && b.next().isValid(); b = b.next()) {
        const int len = b.length() - 1;
        raw += len;
        if (raw < text.size() && text.at(raw) == kParagraph)
            ++raw;
        else
            soft.push_back(b.position() + len);
    }
    m_soft.assign(std::move(soft));
}

// ---- reads ----------------------------------------------------------------

void ScriptDocument::invalidateOffsets()
{
    m_map.invalidate();
}

int ScriptDocument::length() const
{
    return m_map.length();
}

QChar ScriptDocument::charAt(int offset) const
{
    if (offset < 0 || offset >= length())
        return {};
    const OffsetMap::Spot b = m_map.spotForOffset(offset);
    const int within = offset - b.start();
    const int len = b.length - 1;
    if (within < len)
        return m_tracked.text().at(b.position - b.soft + within);
    return within == len ? QChar(u'\r') : QChar(u'\n');
}

QString ScriptDocument::text(int from, int length) const
{
    const int total = this->length();
    const int end = std::clamp(qint64(from) + std::max(length, 0), qint64(0), qint64(total));
    from = std::clamp(from, 0, total);
    length = std::max(0, int(end) - from);
    QString out;
    if (length == 0)
        return out;
    out.reserve(length);
    // Positions follow from the first block's: no tree walk per block.
    const OffsetMap::Spot first = m_map.spotForOffset(from);
    QTextBlock b = first.block;
    int start = first.start();
    int view = first.position;
    int position = first.position - first.soft;
    int len = first.length - 1;
    int at = from;
    auto toNext = [&](int breakLength) {
        start += len + 2 * breakLength;
        position += len + breakLength;
        view += len + 1;
        b = b.next();
        len = b.length() - 1;
    };
    while (out.size() < length && b.isValid()) {
        const int within = at - start;
        if (within < len) {
            const int n = std::min(len - within, length - int(out.size()));
            m_tracked.text().appendTo(out, position + within, n);
            at += n;
        } else if (m_soft.isSoft(view + len)) {
            toNext(0);
        } else if (within == len) {
            out += QLatin1Char('\r');
            ++at;
        } else {
            out += QLatin1Char('\n');
            ++at;
            toNext(1);
        }
    }
    return out;
}

QString ScriptDocument::text() const
{
    if (!m_textCacheValid) {
        m_textCache = withCrLf({ m_tracked.text().front(), m_tracked.text().back() }, kParagraph);
        m_textCacheValid = true;
    }
    return m_textCache;
}

QStringView ScriptDocument::rawView() const
{
    return m_tracked.contiguous();
}

int ScriptDocument::toPosition(int offset, OffsetMap::Inside inside) const
{
    return m_map.toPosition(offset, inside);
}

int ScriptDocument::toOffset(int position) const
{
    return m_map.toOffset(position);
}

int ScriptDocument::rawPosition(int viewPosition) const
{
    return m_soft.toRaw(viewPosition);
}

int ScriptDocument::viewPosition(int position, OffsetMap::Inside side) const
{
    return m_soft.toView(position, side == OffsetMap::Inside::After);
}

bool ScriptDocument::isSoftBreak(int viewPosition) const
{
    return m_soft.isSoft(viewPosition);
}

bool ScriptDocument::continuesLine(const QTextBlock& block) const
{
    return block.isValid() && block.position() > 0 && m_soft.isSoft(block.position() - 1);
}

int ScriptDocument::lineOf(const QTextBlock& block) const
{
    return block.blockNumber() - m_soft.before(block.position());
}

QTextBlock ScriptDocument::firstBlockOfLine(int line) const
{
    // The line of soft break i is that of the block above it, which never
    // decreases with i: the line's first block follows those before it.
    const std::vector<int>& soft = m_soft.viewPositions();
    int lo = 0;
    int hi = int(soft.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_doc->findBlock(soft[size_t(mid)]).blockNumber() - mid < line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return m_doc->findBlockByNumber(line + lo);
}

int ScriptDocument::lineCount() const
{
    return m_doc->blockCount() - m_soft.count();
}

int ScriptDocument::lineStart(int line) const
{
    if (line >= lineCount())
        return m_tracked.size() + 1;
    return rawPosition(firstBlockOfLine(std::max(line, 0)).position());
}

// ---- edits ----------------------------------------------------------------

void ScriptDocument::replaceContent(QString newlineText, const std::vector<RichRun>* runs,
    const QTextCharFormat* plainFormat, std::optional<ColorValue> fill)
{
    CaptureScope replacing(*this, Capture::Replacement);
    toRawBreaks(newlineText);
    emit contentAboutToBeReplaced(int(std::count(newlineText.cbegin(), newlineText.cend(), kParagraph)) + 1);
    const int size = int(newlineText.size());
    ColorLayer colors;
    FormatRuns fonts;
    std::optional<ColorValue> startColor = fill;
    // Runs that differ only in colour go in as one font run.
    std::vector<std::pair<int, QTextCharFormat>> pieces; // length, font
    if (runs) {
        startColor = runs->empty() ? std::nullopt : runs->front().format.color;
        colors.reset(size);
        std::vector<LayerRun> colored;
        colored.reserve(runs->size());
        for (const RichRun& r : *runs)
            if (r.format.color)
                colored.push_back({ r.start, r.length, r.format.color });
        colors.fillRuns(colored);
        for (size_t i = 0; i < runs->size();) {
            size_t j = i + 1;
            int length = (*runs)[i].length;
            while (j < runs->size() && sameFont((*runs)[j].format, (*runs)[i].format))
                length += (*runs)[j++].length;
            pieces.emplace_back(length, toCharFormat((*runs)[i].format));
            fonts.append(length, fontsOf(pieces.back().second));
            i = j;
        }
    } else {
        colors.reset(size, fill);
        pieces.emplace_back(size, plainFormat ? *plainFormat : QTextCharFormat());
        fonts.reset(size, fontsOf(pieces.back().second));
    }
    // The tracked copy is made from the text itself, and the document built
    // from it, so no third copy of a large text is ever alive. Nothing is
    // told until both agree.
    m_tracked.assign(std::move(newlineText), std::move(colors), std::move(fonts), startColor);
    const QStringView rawView = m_tracked.contiguous();
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(rawView.data()), rawView.size());
    m_doc->clear();
    // A line too long to lay out at every key goes in as several blocks.
    const std::vector<int> cuts = SoftBreaks::cutsFor(rawView);
    std::vector<int> soft;
    soft.reserve(cuts.size());
    QTextCursor c(m_doc);
    c.beginEditBlock();
    // Appending run by run leaves the fragment tree nothing to split, unlike
    // formatting a finished text.
    int at = 0;
    auto cut = cuts.begin();
    static const QString separator(kParagraph);
    for (const auto& [length, format] : pieces) {
        const int end = at + length;
        for (; cut != cuts.end() && *cut < end; ++cut) {
            if (*cut > at)
                c.insertText(raw.mid(at, *cut - at), format);
            soft.push_back(*cut + int(soft.size()));
            c.insertText(separator, format);
            at = *cut;
        }
        c.insertText(raw.mid(at, end - at), format);
        at = end;
    }
    c.endEditBlock();
    m_soft.assign(std::move(soft));
    invalidateOffsets();
    // Qt breaks blocks where we expect; should it ever not, trust Qt.
    if (m_tracked.size() != viewTextLength()) {
        m_soft.clear();
        QString actual = m_doc->toRawText();
        ColorLayer plain;
        plain.reset(int(actual.size()), startColor);
        FormatRuns read = formatsInDocument(0, int(actual.size()));
        m_tracked.takeEdits();
        m_tracked.assign(std::move(actual), std::move(plain), std::move(read), startColor);
    }
    m_caret = 0;
    m_typingColorSet = false;
    ++m_generation;
    dropTextCache();
    emit contentReplaced();
    emitChange(true);
}

void ScriptDocument::setText(const QString& text)
{
    replaceContent(normalizeBreaks(text), nullptr, nullptr, typingColor());
}

void ScriptDocument::newDocument()
{
    m_plainFormat = PlainTextFormat {};
    replaceContent(QString(), nullptr, nullptr, typingColor());
}

int ScriptDocument::replace(int start, int length, const QString& text, const QTextCharFormat* format)
{
    const int total = this->length();
    start = std::clamp(start, 0, total);
    const int end = std::clamp(start + std::max(length, 0), start, total);
    const QString normalized = normalizeBreaks(text);
    {
        CaptureScope program(*this, Capture::Program);
        QTextCursor c(m_doc);
        c.setPosition(m_map.toViewPosition(start, OffsetMap::Inside::Before));
        if (end > start)
            c.setPosition(m_map.toViewPosition(end, OffsetMap::Inside::After), QTextCursor::KeepAnchor);
        if (format) {
            QTextCharFormat font = *format;
            font.clearForeground();
            c.insertText(normalized, font);
        } else {
            c.insertText(normalized);
        }
    }
    emitChange();
    return start + int(normalized.size() + normalized.count(u'\n')); // each break counts CR LF
}

void ScriptDocument::replaceAll(const std::vector<Replacement>& replacements)
{
    if (replacements.empty())
        return;
    const int total = length();
    {
        CaptureScope batch(*this, Capture::Batch);
        // Raw positions and formats of the text before any edit, in one
        // walk: the replacements are sorted.
        std::vector<TrackedEdit> edits;
        std::vector<QTextCharFormat> formats;
        edits.reserve(replacements.size());
        formats.reserve(replacements.size());
        {
            const QStringView rawView = m_tracked.contiguous();
            OffsetWalker walker(rawView);
            QTextCursor probe(m_doc);
            // Inside an edit block a cursor put somewhere does not lay out
            // the block there to know its x.
            probe.beginEditBlock();
            for (const Replacement& r : replacements) {
                const int start = std::clamp(r.start, 0, total);
                const int end = std::clamp(start + std::max(r.length, 0), start, total);
                const int qs = walker.toPosition(start, OffsetMap::Inside::Before);
                const int qe = end > start ? walker.toPosition(end, OffsetMap::Inside::After) : qs;
                const int vs = m_soft.toView(qs, qe > qs);
                probe.setPosition(qe > qs ? vs + 1 : vs);
                // A break's format is the next block's; the cursor there would
                // give the next line's first character instead.
                formats.push_back(
                    qe > qs && rawView[qs] == kParagraph ? probe.block().charFormat() : probe.charFormat());
                TrackedEdit e;
                e.position = qs;
                e.removed = qe - qs;
                e.text = normalizeBreaks(r.text);
                e.text.replace(QLatin1Char('\n'), kParagraph);
                e.color = qe > qs ? m_tracked.colors().colorAt(qs) : insertionColor(qs);
                e.font = fontsOf(formats.back());
                edits.push_back(std::move(e));
            }
            probe.endEditBlock();
        }
        // The caret moves by what the replacements before it change; a view
        // tells its own caret as Qt moves it.
        int shift = 0;
        for (const TrackedEdit& e : edits) {
            if (e.position >= m_caret)
                break;
            shift += (m_caret >= e.position + e.removed ? int(e.text.size()) : 0)
                - std::min(e.removed, m_caret - e.position);
        }
        m_caret += shift;
        QTextCursor c(m_doc);
        c.beginEditBlock();
        // Last first: the earlier positions stay where they were.
        const bool soft = !m_soft.empty();
        for (size_t i = edits.size(); i-- > 0;) {
            const TrackedEdit& e = edits[i];
            const int from = soft ? m_soft.toView(e.position, e.removed > 0) : e.position;
            c.setPosition(from);
            c.setPosition(soft ? m_soft.toView(e.position + e.removed, false) : e.position + e.removed,
                QTextCursor::KeepAnchor);
            QString added = e.text;
            added.replace(kParagraph, QLatin1Char('\n'));
            c.insertText(added, formats[i]);
        }
        c.endEditBlock();
        m_tracked.applyBatch(edits);
        if (soft)
            relearnSoftBreaks();
        invalidateOffsets();
        dropTextCache();
        if (m_tracked.size() != viewTextLength())
            resync();
    }
    emitChange();
}

void ScriptDocument::applyColorRuns(
    const std::vector<ColorSpan>& runs, const std::function<void(size_t)>& progress)
{
    ColorPass pass(*this);
    for (size_t i = 0; i < runs.size(); ++i) {
        // Progress is told between chunks, never with one half applied.
        if (pass.add(runs[i].start, runs[i].length, runs[i].color) && progress && i + 1 < runs.size())
            progress(i + 1);
    }
}

ScriptDocument::ColorPass::ColorPass(ScriptDocument& doc)
    : m_doc(doc)
    , m_total(doc.m_map.length())
    , m_from(doc.m_tracked.size())
{
    m_chunk.reserve(kColorChunk);
}

ScriptDocument::ColorPass::~ColorPass()
{
    flush();
    if (m_to > m_from) {
        m_doc.markStale(m_from, m_to - m_from);
        emit m_doc.colorsChanged();
    }
}

bool ScriptDocument::ColorPass::add(int start, int length, ColorValue color)
{
    const int from = std::clamp(start, 0, m_total);
    const int to = int(std::clamp(qint64(start) + length, qint64(from), qint64(m_total)));
    if (to == from)
        return false;
    if (!m_starts) {
        m_starts.emplace(m_doc.m_tracked.contiguous());
        m_ends.emplace(m_doc.m_tracked.contiguous());
    }
    // A run over either half of a break colours the break.
    return push(m_starts->toPosition(from, OffsetMap::Inside::Before),
        m_ends->toPosition(to, OffsetMap::Inside::After), color);
}

bool ScriptDocument::ColorPass::addRaw(int position, int length, ColorValue color)
{
    const int size = m_doc.m_tracked.size();
    const int from = std::clamp(position, 0, size);
    return push(from, int(std::clamp(qint64(position) + length, qint64(from), qint64(size))), color);
}

bool ScriptDocument::ColorPass::push(int qs, int qe, ColorValue color)
{
    if (qe <= qs)
        return false;
    m_chunk.push_back({ qs, qe - qs, color });
    m_from = std::min(m_from, qs);
    m_to = std::max(m_to, qe);
    if (m_chunk.size() < kColorChunk)
        return false;
    flush();
    return true;
}

void ScriptDocument::ColorPass::flush()
{
    m_doc.m_tracked.fillColors(m_chunk);
    m_chunk.clear();
}

void ScriptDocument::mergeFormat(int start, int length, const QTextCharFormat& format)
{
    const int total = this->length();
    start = std::clamp(start, 0, total);
    const int end = std::clamp(start + std::max(length, 0), start, total);
    if (end == start)
        return;
    const int qs = m_map.toPosition(start, OffsetMap::Inside::Before);
    const int qe = m_map.toPosition(end, OffsetMap::Inside::After);
    QTextCharFormat font = format;
    if (font.hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush fg = font.foreground();
        recolor(
            qs, qe - qs, fg.style() == Qt::NoBrush ? std::nullopt : std::optional(toColorValue(fg.color())));
        font.clearForeground();
    }
    if (font.properties().isEmpty())
        return;
    CaptureScope formatting(*this, Capture::Format);
    QTextCursor c(m_doc);
    c.setPosition(m_soft.toView(qs, true));
    c.setPosition(m_soft.toView(qe, false), QTextCursor::KeepAnchor);
    c.mergeCharFormat(font);
}

// ---- colours ----------------------------------------------------------------

std::optional<ColorValue> ScriptDocument::insertionColor(int position) const
{
    if (m_typingColorSet && position == m_caret)
        return m_typingColor;
    // The character before, a break too: the first word of a line takes the
    // colour of the break before it, never that of what follows.
    if (position > 0 && position <= m_tracked.size())
        return m_tracked.colors().colorAt(position - 1);
    return m_tracked.startColor();
}

void ScriptDocument::setTypingColor(std::optional<ColorValue> color)
{
    m_typingColor = color;
    m_typingColorSet = true;
}

void ScriptDocument::setCaret(int position)
{
    if (position == m_caret)
        return;
    m_caret = position;
    m_typingColorSet = false;
    m_nextEditColorSet = false;
}

void ScriptDocument::setNextEditColor(std::optional<ColorValue> color)
{
    m_nextEditColor = color;
    m_nextEditColorSet = true;
}

UniformColor ScriptDocument::rangeColor(int position, int length) const
{
    UniformColor breaks;
    UniformColor text;
    bool anyBreak = false;
    bool anyText = false;
    auto join = [](UniformColor& u, bool& any, const std::optional<ColorValue>& c) {
        if (!any)
            u = { false, c };
        else if (!u.mixed && u.color != c)
            u = { true, std::nullopt };
        any = true;
    };
    // Read in place: making the tracked copy one piece would move its gap.
    m_tracked.colors().forEachRun(position, length, [&](const LayerRun& run) {
        bool hasBreak = false;
        bool hasText = false;
        for (int p = run.start; p < run.start + run.length && !(hasBreak && hasText); ++p)
            (m_tracked.text().at(p) == kParagraph ? hasBreak : hasText) = true;
        if (hasBreak)
            join(breaks, anyBreak, run.color);
        if (hasText)
            join(text, anyText, run.color);
    });
    return anyText || !anyBreak ? text : breaks;
}

void ScriptDocument::recolor(int position, int length, std::optional<ColorValue> color)
{
    const int from = std::clamp(position, 0, m_tracked.size());
    const int to = std::clamp(position + std::max(length, 0), from, m_tracked.size());
    if (to == from)
        return;
    m_tracked.recolor(from, to - from, color);
    markStale(from, to - from);
    emit colorsChanged();
}

bool ScriptDocument::markStale(int position, int length)
{
    if (m_soft.empty())
        return markStaleView(position, length);
    const int from = m_soft.toView(std::max(position, 0), false);
    return markStaleView(from, m_soft.toView(position + std::max(length, 0), true) - from);
}

bool ScriptDocument::markStaleView(int position, int length)
{
    QTextBlock b = m_doc->findBlock(std::max(position, 0));
    const QTextBlock last = m_doc->findBlock(position + std::max(length, 0));
    if (!last.isValid() || last.blockNumber() - b.blockNumber() > kMarkedBlocks) {
        // Every block's state stops matching; -1 is Qt's "none" and never
        // a generation.
        m_generation = m_generation == std::numeric_limits<int>::max() ? 0 : m_generation + 1;
        return false;
    }
    for (; b.isValid(); b = b.next()) {
        b.setUserState(-1);
        if (b == last)
            break;
    }
    return true;
}

bool ScriptDocument::isStyled(const QTextBlock& block) const
{
    return block.userState() == m_generation;
}

void ScriptDocument::markStyled(QTextBlock& block) const
{
    block.setUserState(m_generation);
}

// ---- rich text --------------------------------------------------------------

RichDocument ScriptDocument::richDocument() const
{
    RichDocument doc;
    const QFont fallback = m_doc->defaultFont();
    doc.text.reserve(m_doc->characterCount());
    auto add = [&doc](QStringView s, const RichFormat& f) {
        if (s.isEmpty())
            return;
        if (!doc.runs.empty() && doc.runs.back().format == f)
            doc.runs.back().length += int(s.size());
        else
            doc.runs.push_back({ int(doc.text.size()), int(s.size()), f });
        doc.text += s;
    };
    // Each font run of the document, cut where the colour changes.
    auto piece = [&](QStringView s, int position, const QTextCharFormat& qf) {
        RichFormat f = toRichFormat(qf, fallback);
        m_tracked.colors().forEachRun(position, int(s.size()), [&](const LayerRun& run) {
            f.color = run.color;
            add(s.mid(run.start - position, run.length), f);
        });
    };
    static const QString newline = QStringLiteral("\n");
    int soft = 0; // soft breaks before the block
    for (QTextBlock b = m_doc->firstBlock(); b.isValid(); b = b.next()) {
        if (b != m_doc->firstBlock()) {
            if (m_soft.isSoft(b.position() - 1))
                ++soft;
            else
                piece(newline, b.position() - 1 - soft, b.charFormat());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                piece(frag.text(), frag.position() - soft, frag.charFormat());
        }
    }
    return doc;
}

void ScriptDocument::setRichDocument(const RichDocument& doc)
{
    replaceContent(doc.text, &doc.runs);
}

QByteArray ScriptDocument::textRtf() const
{
    RichFormat defaults;
    defaults.fontName = m_doc->defaultFont().family();
    defaults.pointSize = m_doc->defaultFont().pointSizeF();
    return rtf::write(richDocument(), defaults);
}

bool ScriptDocument::setTextRtf(const QByteArray& bytes)
{
    const auto doc = rtf::read(bytes);
    if (!doc || !fitsColorTable(doc->runs))
        return false;
    setRichDocument(*doc);
    return true;
}

QFont ScriptDocument::defaultFont() const
{
    return m_doc->defaultFont();
}

void ScriptDocument::setDefaultFont(const QFont& font)
{
    m_doc->setDefaultFont(font);
}

// ---- fonts and snapshots ------------------------------------------------------

FormatRuns ScriptDocument::formatsInDocument(int position, int length) const
{
    FormatRuns out;
    const int rawFrom = std::max(position, 0);
    const int rawEnd = std::min(qint64(position) + std::max(length, 0), qint64(viewTextLength()));
    if (rawEnd <= rawFrom)
        return out;
    const int from = m_soft.toView(rawFrom, true);
    const int end = m_soft.toView(rawEnd, false);
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() - 1 < end; b = b.next()) {
        // A break has the format of the block it begins, where Qt keeps it;
        // a soft break is no character of the text.
        if (b.position() - 1 >= from && !m_soft.isSoft(b.position() - 1))
            out.append(1, fontsOf(b.charFormat()));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int fragEnd = frag.position() + frag.length();
            const int to = std::min(fragEnd, end);
            const int at = std::max(frag.position(), from);
            if (to > at)
                out.append(to - at, fontsOf(frag.charFormat()));
            if (fragEnd >= end)
                break;
        }
    }
    return out;
}

void ScriptDocument::readFormats(int position, int length)
{
    const int from = std::clamp(position, 0, m_tracked.size());
    const int to
        = int(std::clamp(qint64(position) + std::max(length, 0), qint64(from), qint64(m_tracked.size())));
    if (to > from)
        m_tracked.setFonts(from, formatsInDocument(from, to - from));
}

void ScriptDocument::readViewFormats(int position, int length)
{
    const int from = m_soft.toRaw(std::max(position, 0));
    readFormats(from, m_soft.toRaw(std::max(position, 0) + std::max(length, 0)) - from);
}

DocumentSnapshot ScriptDocument::recoverySnapshot(DocumentSnapshot spare) const
{
    DocumentSnapshot s = std::move(spare);
    // At 10 MB, faulting in fresh pages costs several times the copy: the
    // spare's are the process's already, unless they are far too many.
    const qsizetype size = m_tracked.size();
    if (!s.text.isDetached() || s.capacity() < size || s.capacity() > 2 * size + (1 << 20))
        s.reserve(int(size));
    s.text.resize(size);
    // Read in place: making the tracked copy one piece would move its gap.
    const QStringView front = m_tracked.text().front();
    const QStringView back = m_tracked.text().back();
    std::copy(front.begin(), front.end(), s.text.begin());
    std::copy(back.begin(), back.end(), s.text.begin() + front.size());
    s.colors = m_tracked.colors();
    s.formats = m_tracked.formats();
    s.plainFormat = m_plainFormat;
    const QFont font = m_doc->defaultFont();
    s.defaults.fontName = font.family();
    s.defaults.pointSize = std::max(0.0, font.pointSizeF());
    s.caret = std::clamp(m_caret, 0, m_tracked.size());
    return s;
}

void ScriptDocument::restoreRecovered(
    const RichDocument& doc, const PlainTextFormat& plainFormat, const RichFormat& defaults)
{
    QFont font = m_baseFont;
    if (!defaults.fontName.isEmpty())
        font.setFamilies({ defaults.fontName });
    if (defaults.pointSize > 0)
        font.setPointSizeF(defaults.pointSize);
    m_doc->setDefaultFont(font);
    setRichDocument(doc);
    m_plainFormat = plainFormat;
}

// ---- find -------------------------------------------------------------------

int ScriptDocument::find(const QString& what, int start, int end, int options) const
{
    const QString t = text();
    const int len = int(t.size());
    if (end < 0 || end > len)
        end = len;
    start = std::max(start, 0);
    if (what.isEmpty() || start >= end)
        return -1;
    const bool matchCase = options & MatchCase;
    const int n = int(what.size());
    for (qsizetype at = textmatch::indexOf(t, what, start, matchCase); at >= 0 && at + n <= end;
         at = textmatch::indexOf(t, what, at + 1, matchCase)) {
        if ((options & WholeWord) && !textmatch::standsAlone(t, at, n))
            continue;
        return int(at);
    }
    return -1;
}

// ---- files ------------------------------------------------------------------

FileResult ScriptDocument::loadFile(const QString& path, const std::optional<PlainLook>& look)
{
    QByteArray bytes;
    QString error;
    if (!filestore::readFile(path, &bytes, &error))
        return { false, error };
    if (QString refused = memorybudget::refusal(memorybudget::sizeOfFile(bytes)); !refused.isEmpty())
        return { false, refused };
    QTextCharFormat f;
    if (look && !look->fontName.isEmpty())
        f.setFontFamilies(QStringList { look->fontName });
    if (look && look->pointSize > 0)
        f.setFontPointSize(look->pointSize);
    if (rtf::isRtf(bytes)) {
        auto doc = rtf::read(bytes, &error);
        if (!doc)
            return { false, error.isEmpty() ? QStringLiteral("not rich text") : error };
        if (!fitsColorTable(doc->runs))
            return { false, QStringLiteral("The file uses more than 65,535 colours.") };
        bytes = QByteArray();
        m_plainFormat = PlainTextFormat {};
        m_doc->setDefaultFont(m_baseFont);
        setRichDocument(*doc);
        if (look) {
            if (look->color)
                f.setForeground(toQColor(*look->color));
            mergeFormat(0, length(), f);
        }
        return { true, {} };
    }
    PlainTextFormat format;
    QString text = decodePlainText(bytes, &format);
    bytes = QByteArray();
    m_plainFormat = format;
    // The look goes on as the text goes in: no pass over the text after.
    QFont font = m_baseFont;
    if (look && !look->fontName.isEmpty())
        font.setFamilies({ look->fontName });
    if (look && look->pointSize > 0)
        font.setPointSizeF(look->pointSize);
    m_doc->setDefaultFont(font);
    replaceContent(std::move(text), nullptr, &f, look ? look->color : std::nullopt);
    return { true, {} };
}

FileResult ScriptDocument::saveFile(const QString& path, SaveType type)
{
    QByteArray bytes;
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

} // namespace zarn
