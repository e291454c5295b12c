#pragma once

#include "document/colorlayer.h"
#include "document/colorvalue.h"
#include "document/formatruns.h"
#include "document/gapbuffer.h"
#include "document/offsetmap.h"
#include "document/plaintextcodec.h"
#include "document/richdocument.h"
#include "document/softbreaks.h"
#include "document/textedit.h"
#include "document/trackedtext.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;

namespace zarn {

// One run of the batch colour call: [start, start + length) in our offsets.
struct ColorSpan {
    int start = 0;
    int length = 0;
    ColorValue color = 0;
};

// One replacement of the batch replace call, in offsets of the text before
// the call.
struct Replacement {
    int start = 0;
    int length = 0;
    QString text;
};

enum class SaveType { Rich = 0, Plain = 1 };

// What one reported change did, as one span of the text: in offsets (a
// break counts two), [position, position + removed) of the text before
// became [position, position + added); `raw` is the same span in positions
// of the tracked copy. `edits` are the raw edits that made it, in order,
// valid during the signal.
struct DocumentChange {
    int position = 0;
    int removed = 0;
    int added = 0;
    int linesRemoved = 0;
    int linesAdded = 0;
    RawSpan raw;
    const EditList* edits = nullptr;
    bool wholeContent = false; // set, load, new
};

struct FileResult {
    bool ok = false;
    QString error;
};

// How a plain-text file is shown when it is opened: the editor font and
// the regular colour. Empty or zero fields leave the default.
struct PlainLook {
    QString fontName;
    double pointSize = 0;
    std::optional<ColorValue> color;
};

// The script being edited, without any widget: the text and its formats,
// offsets that count every paragraph break as two characters (CR LF, as
// Text does), the edits that make each change, load, save and find.
//
// Colours are not formats of the text: they live in a layer beside it, one
// value per character of the tracked copy (a break has one), kept in step
// with every edit. A view gives them to a block's layout when it paints the
// block: a block is styled while its user state equals styleGeneration().
//
// Edits the program makes through this class report Change when they end.
// Any other edit (typing in the view, the accessibility bus, ...) reports
// Change, then UserEdited, once per outermost edit: when the view's event
// ends, else from a queued call. Format-only changes are not edits.
class ScriptDocument : public QObject {
    Q_OBJECT
public:
    explicit ScriptDocument(QObject* parent = nullptr);
    ~ScriptDocument() override;

    // For the view and for Qt positions; its layout belongs to the view.
    QTextDocument* textDocument() const { return m_doc; }

    // ---- reads, in our offsets ----
    int length() const;
    // CR and LF for the two characters of a break; a null QChar outside.
    QChar charAt(int offset) const;
    // [from, from + length), clamped to the text.
    QString text(int from, int length) const;
    QString text() const;
    // The tracked copy: one U+2029 per paragraph break. The view stays
    // valid until the next edit.
    QStringView rawView() const;
    QString rawText() const { return rawView().toString(); }
    // [position, position + length) of the tracked copy, read without moving
    // its gap.
    QString rawText(int position, int length) const { return m_tracked.text().mid(position, length); }
    // The same text as the two pieces either side of the tracked copy's
    // gap: reading them moves nothing, where rawView() closes the gap.
    std::pair<QStringView, QStringView> rawPieces() const
    {
        return { m_tracked.text().front(), m_tracked.text().back() };
    }

    int toPosition(int offset, OffsetMap::Inside inside = OffsetMap::Inside::Before) const;
    int toOffset(int position) const;

    // ---- the view's positions ----
    // A line too long to lay out at every key is shown as several blocks of
    // Qt's document; the separators between them are soft breaks, which the
    // text does not hold. View positions are Qt's (QTextCursor, QTextBlock);
    // positions (the tracked copy, the colour layer, rawView) and offsets
    // count no soft break. Without a long line the two are the same.
    int rawPosition(int viewPosition) const;
    // At a soft break a position has two view positions: the end of the
    // block above (Before) and the start of the one below (After).
    int viewPosition(int position, OffsetMap::Inside side = OffsetMap::Inside::Before) const;
    int viewToOffset(int viewPosition) const { return toOffset(rawPosition(viewPosition)); }
    // `inside` places an offset on a break's LF; at a soft break an offset
    // is the start of the block below.
    int toViewPosition(int offset, OffsetMap::Inside inside = OffsetMap::Inside::Before) const
    {
        return m_map.toViewPosition(offset, inside);
    }
    // Whether the separator at this view position is a soft break.
    bool isSoftBreak(int viewPosition) const;
    // Whether a soft break ends the block before this one: it shows more of
    // the same line.
    bool continuesLine(const QTextBlock& block) const;
    // The line (from 0) a block shows, the first block of a line, and the
    // number of lines.
    int lineOf(const QTextBlock& block) const;
    QTextBlock firstBlockOfLine(int line) const;
    int lineCount() const;
    // The position of a line's first character; past the last line, one
    // past the end of the text, so a line ends at lineStart(line + 1) - 1.
    int lineStart(int line) const;

    // ---- edits made by the program ----
    // Replaces content and formatting; CR LF, a lone CR and a lone LF all
    // break. A new document also forgets the plain-text format it came in.
    void setText(const QString& text);
    void newDocument();
    // Replaces [start, start + length) with `text`, which takes the font
    // format given (else that of the typing position) and the colour of an
    // inserted text. Returns the offset after the new text.
    int replace(int start, int length, const QString& text, const QTextCharFormat* format = nullptr);
    // Sorted, non-overlapping replacements applied as one edit; each new text
    // takes the format of the first character it replaces.
    void replaceAll(const std::vector<Replacement>& replacements);

    // Colours in order (a later run wins where two overlap), clamped at the
    // end of the text. `progress` is called between chunks of runs with the
    // index reached, when the document is whole.
    void applyColorRuns(
        const std::vector<ColorSpan>& runs, const std::function<void(size_t index)>& progress = {});
    // The same pass fed run by run, so no list of every run is needed. The
    // text must not change while it lives; its end repaints.
    class ColorPass {
    public:
        explicit ColorPass(ScriptDocument& doc);
        ~ColorPass();
        ColorPass(const ColorPass&) = delete;
        ColorPass& operator=(const ColorPass&) = delete;
        // True when this run filled a chunk, which is applied now: the
        // document is whole and shows every run added so far.
        bool add(int start, int length, ColorValue color);
        // add() in positions of the tracked copy (one per break), so the
        // copy's gap stays where it is and rawPieces() stay valid; don't mix
        // with add(), whose first call closes the gap.
        bool addRaw(int position, int length, ColorValue color);

    private:
        bool push(int from, int to, ColorValue color);
        void flush();

        ScriptDocument& m_doc;
        int m_total;
        // Runs overlap (the first one often covers the rest): starts and
        // ends each walk on their own. Made by the first add().
        std::optional<OffsetWalker> m_starts;
        std::optional<OffsetWalker> m_ends;
        std::vector<LayerRun> m_chunk;
        int m_from;
        int m_to = 0;
    };
    // Merges a character format into [start, start + length): not an edit.
    // A foreground in it recolours the range.
    void mergeFormat(int start, int length, const QTextCharFormat& format);

    // ---- colours, in positions of the tracked copy ----
    const ColorLayer& colors() const { return m_tracked.colors(); }
    // What a text inserted at `position` takes: the typing colour at the
    // caret when one was set since the caret moved; else the colour of the
    // character before, which at a line start is the break; at the start of
    // the text the colour its first line had.
    std::optional<ColorValue> insertionColor(int position) const;
    std::optional<ColorValue> typingColor() const { return insertionColor(m_caret); }
    // Until the caret moves.
    void setTypingColor(std::optional<ColorValue> color);
    // The colour of the text the next edit inserts, even over a selection it
    // replaces (a typed key's colour, without recolouring what it deletes);
    // forgotten after that edit or when the caret moves.
    void setNextEditColor(std::optional<ColorValue> color);
    // The view tells where its caret is; a move forgets the typing colour.
    void setCaret(int position);
    int caret() const { return m_caret; }
    // The colour of [position, position + length), breaks left out unless
    // only breaks are there; mixed when it holds more than one.
    UniformColor rangeColor(int position, int length) const;
    // Recolours a range: not an edit.
    void recolor(int position, int length, std::optional<ColorValue> color);

    // ---- styling, for a view ----
    int styleGeneration() const { return m_generation; }
    bool isStyled(const QTextBlock& block) const;
    void markStyled(QTextBlock& block) const;
    // False while the document has an edit of its own open: a layout change
    // then would carry the edit to the layout without reporting it.
    bool canStyle() const { return m_mode != Capture::Batch && m_mode != Capture::Replacement; }

    RichDocument richDocument() const;
    void setRichDocument(const RichDocument& doc);
    QByteArray textRtf() const;
    bool setTextRtf(const QByteArray& rtf);

    enum FindOption { WholeWord = 2, MatchCase = 4 };
    // Searches [start, end) (end < 0: to the end); the match's offset or -1.
    int find(const QString& what, int start, int end = -1, int options = 0) const;

    // Rich text when the content begins with {\rtf, plain text otherwise.
    // With a look, the whole text takes it (plain text as it is read). On
    // failure the content is untouched.
    FileResult loadFile(const QString& path, const std::optional<PlainLook>& look = std::nullopt);
    FileResult saveFile(const QString& path, SaveType type);
    const PlainTextFormat& plainFormat() const { return m_plainFormat; }

    QFont defaultFont() const;
    void setDefaultFont(const QFont& font);

    // ---- fonts beside the text, and the copy a worker writes ----
    // The fonts of the tracked copy, kept in step with every edit and
    // format change; as long as rawView().
    const FormatRuns& formatRuns() const { return m_tracked.formats(); }
    // Copies of the tracked text, its colours and fonts, the plain-text
    // format, the default font and the caret; no pass over Qt's document.
    // A spent snapshot's buffers are filled rather than new ones allocated.
    DocumentSnapshot recoverySnapshot(DocumentSnapshot spare = {}) const;
    // Takes back what such a copy held: the content (as setRichDocument),
    // then the plain-text format it came in and its default font.
    void restoreRecovered(
        const RichDocument& doc, const PlainTextFormat& plainFormat, const RichFormat& defaults);

    // The raw-text edits that made the latest Change.
    const EditList& lastEdits() const { return m_lastEdits; }

    // The view wraps each of its events in one: the edits made inside are
    // reported once, when the outermost scope ends.
    class UserEditScope {
    public:
        explicit UserEditScope(ScriptDocument& doc);
        ~UserEditScope();
        UserEditScope(const UserEditScope&) = delete;
        UserEditScope& operator=(const UserEditScope&) = delete;

    private:
        ScriptDocument& m_doc;
    };
    // How a change Qt reports is taken. User: an edit of the user's, told
    // by UserEdited. Program: an edit of this class's own. MergedInput: an
    // input method's edit, which Qt reports merged with a format change
    // around it, so each edit is cut to the characters that changed.
    // Batch and Replacement: this class follows the text itself (Replace
    // All, a whole new content) and no view styles a block meanwhile.
    // Format: a format change made through Qt directly (the view's typing
    // format). Layout: a view taking the document, which Qt reports as all
    // new text. Soft: this class cutting or joining a long line's blocks,
    // which changes no text.
    enum class Capture { User, Program, MergedInput, Batch, Replacement, Format, Layout, Soft };
    // The only way into a mode; the mode before comes back at its end.
    class CaptureScope {
    public:
        CaptureScope(ScriptDocument& doc, Capture mode);
        ~CaptureScope();
        CaptureScope(const CaptureScope&) = delete;
        CaptureScope& operator=(const CaptureScope&) = delete;

    private:
        ScriptDocument& m_doc;
        Capture m_previous;
    };
    // Reports pending edits that were not the program's, if any.
    void flushUserEdit();
    // The same inside a view's event: a key typed for the user is an edit of
    // its own.
    void reportUserEdit();

signals:
    void Change();
    // With Change, what it changed.
    void changed(const zarn::DocumentChange& change);
    void UserEdited();
    // Around a replacement of the whole content (set, load, new); `blocks`
    // is the number of paragraphs the new content has.
    void contentAboutToBeReplaced(int blocks);
    void contentReplaced();
    // Colours changed without an edit: a view repaints.
    void colorsChanged();
    // Inside Qt's report of a change to [position, position + length) (view
    // positions), the colours already in step, before Qt lays the blocks out
    // again: a view can give them their colours now rather than lay them out
    // twice.
    void blocksEdited(int position, int length);

private:
    // Qt's reports are in view positions.
    void onContentsChange(int position, int removed, int added);
    // False when nothing but formats changed.
    bool captureEdit(int position, int removed, int added);
    void resync();
    // Whether the view's [position, position + length) holds the text it
    // held, soft breaks where they were.
    bool sameAsTracked(int position, int length) const;
    // Whole new content: `runs` give its formats and colours, else it takes
    // `plainFormat` and `fill`.
    void replaceContent(QString newlineText, const std::vector<RichRun>* runs,
        const QTextCharFormat* plainFormat = nullptr, std::optional<ColorValue> fill = std::nullopt);
    // The caret follows an edit of the tracked copy.
    void followCaret(int position, int removed, int added);
    // The fonts Qt holds over [position, position + length) of the text.
    FormatRuns formatsInDocument(int position, int length) const;
    // Reads them into the run list after a format change.
    void readFormats(int position, int length);
    // The same for a view range.
    void readViewFormats(int position, int length);
    // False when the range was too long to mark block by block: then every
    // block is stale. The first takes positions, the second view positions.
    bool markStale(int position, int length);
    bool markStaleView(int position, int length);
    // Follows Qt's report of a change; true when it was an edit.
    bool followChange(int position, int removed, int added);
    bool isProgramMode() const
    {
        return m_mode == Capture::Program || m_mode == Capture::Batch || m_mode == Capture::Replacement;
    }
    void dropTextCache();
    void emitChange(bool wholeContent = false);
    void queueFlush();
    void invalidateOffsets();
    // The view's characters without the soft breaks: the text's length.
    int viewTextLength() const { return m_doc->characterCount() - 1 - m_soft.count(); }
    // Cuts the blocks of [position, position + length) (positions) longer
    // than a bound, and joins neighbours that fit in one.
    void boundLines(int position, int length);
    // The same over Qt's blocks from `first` to `last`.
    void boundBlocks(const QTextBlock& first, const QTextBlock& last);
    // Where the soft breaks are, from the view and the tracked copy, after
    // an edit this class did not follow piece by piece.
    void relearnSoftBreaks();
    int offsetOfPosition(int position) const;

    QTextDocument* m_doc; // owned (a child)
    SoftBreaks m_soft; // in step with m_doc
    OffsetMap m_map;
    mutable TrackedText m_tracked; // told of Qt's edits; tells m_map
    std::optional<ColorValue> m_typingColor;
    bool m_typingColorSet = false;
    std::optional<ColorValue> m_nextEditColor;
    bool m_nextEditColorSet = false;
    int m_caret = 0;
    int m_generation = 0;
    mutable QString m_textCache;
    mutable bool m_textCacheValid = false;
    EditList m_lastEdits;
    PlainTextFormat m_plainFormat;
    QFont m_baseFont; // the default font of rich text
    Capture m_mode = Capture::User;
    int m_userScopes = 0; // UserEditScopes open
    bool m_inReport = false; // inside Qt's report of a change
    bool m_flushQueued = false;
};

} // namespace zarn
