#pragma once

#include "document/colorvalue.h"
#include "document/gapbuffer.h"
#include "document/offsetmap.h"
#include "document/plaintextcodec.h"
#include "document/richdocument.h"
#include "document/textedit.h"

#include <QPlainTextEdit>
#include <functional>
#include <optional>
#include <vector>

namespace zarn {

// One run of the batch colour call: [start, start + length) in our offsets.
struct ColorSpan {
    int start = 0;
    int length = 0;
    ColorValue color = 0;
};

struct KeyDownArgs {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool drop = false; // set by a handler to swallow the key
};

struct KeyPressArgs {
    QChar character;
    bool drop = false;
};

// The program's rich text surface. Every offset counts a line break as two
// characters (CR LF), as `Text` does, although the document stores one
// separator per paragraph; conversion to and from Qt positions is exact.
class rtfMain : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class SaveType { Rich = 0, Plain = 1 };

    explicit rtfMain(QWidget* parent = nullptr);
    ~rtfMain() override;

    // Text: CR LF between paragraphs. Setting replaces content and formatting
    // but keeps the typing format; CR LF, a lone CR and a lone LF all break.
    QString text() const;
    void setText(const QString& text);
    int textLength() const;

    QByteArray textRtf() const;
    bool setTextRtf(const QByteArray& rtf);

    int selStart() const;
    int selLength() const;
    void setSelStart(int offset); // empties the selection; past the end = end
    void setSelLength(int length);
    void select(int start, int length);
    QString selText() const;
    void setSelText(const QString& text); // caret after the new text

    // Attributes of the selection, or of the next typed text when nothing is
    // selected; nullopt over mixed text.
    std::optional<ColorValue> selColor() const;
    std::optional<QString> selFontName() const;
    std::optional<double> selFontSize() const;
    std::optional<bool> selBold() const;
    std::optional<bool> selItalic() const;
    std::optional<bool> selUnderline() const;
    void setSelColor(ColorValue c);
    void setSelFontName(const QString& name);
    void setSelFontSize(double points);
    void setSelBold(bool on);
    void setSelItalic(bool on);
    void setSelUnderline(bool on);

    ColorValue backColor() const;
    void setBackColor(ColorValue c);

    enum FindOption { WholeWord = 2, MatchCase = 4 };
    // Searches [start, end) of Text (end < 0: to the end); selects and
    // returns the match's offset, or -1 with the selection left alone.
    int Find(const QString& what, int start, int end = -1, int options = 0);

    // Applies colours in order (a later run wins where two overlap), clamped
    // at the end of the text, in one edit block with no repaint between.
    // `progress` is called every few thousand runs with the index reached.
    void applyColorRuns(
        const std::vector<ColorSpan>& runs, const std::function<void(size_t index)>& progress = {});

    struct FileResult {
        bool ok = false;
        QString error;
    };
    // Rich text when the content begins with {\rtf, plain text otherwise.
    // On failure the content is untouched.
    FileResult LoadFile(const QString& path);
    FileResult SaveFile(const QString& path, SaveType type);
    const PlainTextFormat& plainFormat() const { return m_plainFormat; }

    bool locked() const { return m_locked; }
    void setLocked(bool on);
    // False suspends painting without taking focus, caret or scroll away.
    bool surfaceVisible() const { return m_visible; }
    void setSurfaceVisible(bool on);

    // Geometry in twips.
    static double twipsPerPixelX();
    static double twipsPerPixelY();
    void Move(double left, double top, double width, double height);
    double widthTwips() const;
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double twips);

    // Offset conversion (exposed for the other windows and the benchmarks).
    int toQtPosition(int offset) const;
    int toOffset(int qtPosition) const;

    // With tracking on, every Change comes with the raw-text edits that made
    // it (what the undo history is built from).
    void setEditTracking(bool on);
    const EditList& lastEdits() const { return m_lastEdits; }
    // The raw text: one U+2029 per paragraph break.
    QString rawText() const;

    RichDocument richDocument() const;
    void setRichDocument(const RichDocument& doc);

signals:
    void Change();
    // After Change, when the change came from the user (typing, paste,
    // input method) rather than from a call.
    void UserEdited();
    void KeyDown(zarn::KeyDownArgs& args);
    void KeyPress(zarn::KeyPressArgs& args);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class Quiet; // suppresses user-change tracking during our own edits
    class Formatting; // format-only changes: the text stays as it was
    void emitChange();
    void captureEdit(int position, int removed, int added);
    void onContentsChange(int position, int removed, int added);
    void finishUserEdit();
    template <typename F> std::optional<std::invoke_result_t<F, const QTextCharFormat&>> uniform(F get) const;
    void mergeSel(const QTextCharFormat& f);
    void replaceContent(const QString& newlineText, const std::vector<RichRun>* runs);
    void updateViewportMargin();

    OffsetMap m_map;
    mutable QString m_textCache;
    mutable bool m_textCacheValid = false;
    int m_quiet = 0;
    int m_formatting = 0;
    bool m_tracking = false;
    GapBuffer m_shadow;
    EditList m_edits;
    EditList m_lastEdits;
    bool m_pendingUserChange = false;
    bool m_locked = false;
    bool m_visible = true;
    double m_rightMargin = 0;
    PlainTextFormat m_plainFormat;
};

} // namespace zarn
