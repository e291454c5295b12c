#pragma once

#include "document/colorvalue.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <deque>
#include <optional>
#include <vector>

namespace zarn {

class ScriptDocument;
class SurfaceLayout;
class LineGutter;

struct KeyDownArgs {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool drop = false; // set by a handler to swallow the key
};

// The character code of a key: its text, or for the keys below the code
// they type (26 Ctrl+Z, 27 Escape and Ctrl+[, 28 Ctrl+\, 29 Ctrl+], 13 Enter,
// 10 Ctrl+Enter, 9 Tab, 8 Backspace); other Ctrl chords type nothing.
struct KeyPressArgs {
    QChar character;
    bool drop = false;
};

// The rich text surface: the view over one ScriptDocument, for its whole
// life. Keys, mouse, caret, selection and typing format, in the document's
// offsets (a line break counts as CR LF); the text itself lives in the
// document. The document must outlive the view.
//
// Colours come from the document's layer: a block is given its colours just
// before it is painted, and only the latest few thousand blocks styled keep
// them.
class RichSurface : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RichSurface(ScriptDocument& doc, QWidget* parent = nullptr);
    ~RichSurface() override;

    ScriptDocument& script() const { return m_doc; }

    int selStart() const;
    int selLength() const;
    void setSelStart(int offset); // empties the selection; past the end = end
    void setSelLength(int length);
    void select(int start, int length);
    QString selText() const;
    void setSelText(const QString& text); // caret after the new text
    // The text of [start, start + length) in offsets as Qt writes a plain
    // text: '\n' breaks, a line separator as a break, a no-break space as a
    // space.
    QString plainText(int start, int length) const;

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

    bool locked() const { return m_locked; }
    void setLocked(bool on);
    // False suspends painting without taking focus, caret or scroll away.
    bool surfaceVisible() const { return m_visible; }
    void setSurfaceVisible(bool on);

    // Geometry in twips.
    static double twipsPerPixelX();
    static double twipsPerPixelY();
    void moveTwips(double left, double top, double width, double height);
    double widthTwips() const;
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double twips);

    // A gutter left of the text with each line's number at its first row;
    // off at first. It takes its width from the line count's digits, so it
    // widens only when the count reaches another power of ten. The wrap
    // width stays what the right margin makes it.
    bool lineNumbers() const { return m_lineNumbers; }
    void setLineNumbers(bool on);
    // Until set: the view's text and base colours.
    void setGutterColors(ColorValue text, ColorValue back);
    // The editor font; until set, the document's default font.
    void setGutterFont(const QFont& font);
    int gutterWidth() const; // 0 when off
    QWidget* gutter() const;
    // The numbers drawn by the latest paint of the gutter.
    struct PaintedNumbers {
        int first = 0;
        int last = 0;
        int count = 0;
    };
    PaintedNumbers paintedNumbers() const { return m_painted; }

    // Keys typed as if the user pressed them, through the key handlers: now,
    // each one an edit of its own, before this returns; or queued, after the
    // current event and before any key the user types meanwhile.
    void typeNow(const QString& keys);
    void typeQueued(const QString& keys);
    static std::optional<QChar> keyCode(const QKeyEvent& e);

    // Wavy underlines under the characters at these positions (sorted),
    // drawn by the view over the blocks on screen: never in the document,
    // its colours or the extra selections.
    // `moved`: the same marks, moved by an edit that Qt repaints the blocks
    // of; nothing else needs painting again.
    void setWavyMarks(std::vector<int> positions, ColorValue color, bool moved = false);
    const std::vector<int>& wavyMarks() const { return m_wavyMarks; }
    // How many marks the last paint drew, for tests.
    int wavyMarksPainted() const { return m_wavyPainted; }

signals:
    void KeyDown(zarn::KeyDownArgs& args);
    void KeyPress(zarn::KeyPressArgs& args);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    void paintWavyMarks(const QRect& area);
    std::vector<int> m_wavyMarks;
    ColorValue m_wavyColor = 0;
    int m_wavyPainted = 0;
    // The view never exchanges its document.
    using QPlainTextEdit::setDocument;
    template <typename F> std::optional<std::invoke_result_t<F, const QTextCharFormat&>> uniform(F get) const;
    void mergeSel(const QTextCharFormat& f);
    void updateViewportMargin();
    friend class LineGutter;
    QFont gutterFont() const;
    void placeGutter();
    void paintGutter(QPaintEvent* e);
    void countChanged();
    void prepareWidthFor(int blocks);
    void applyPreparedWidth();
    void settleWidth();
    void typeQueuedNow();
    void crossSoftBreak(const QKeyEvent& e);
    void styleVisibleBlocks(const QRect& area);
    QList<QTextLayout::FormatRange> formatsOf(const QTextBlock& block);
    void styleBlock(QTextBlock& block);
    void styleEditedBlocks(int position, int length);
    void setLayoutFormats(QTextBlock& block, const QList<QTextLayout::FormatRange>& formats);
    void forgetOldestStyles(int firstVisible);
    const QTextCharFormat& formatOf(ColorValue color);

    ScriptDocument& m_doc;
    SurfaceLayout* m_layout; // the document's, owned by it
    bool m_inInputMethod = false;
    QString m_queued; // simulated keys still to type
    bool m_drainPosted = false;
    int m_simulating = 0;
    QTextCharFormat m_typingBeforeReplace;
    std::optional<ColorValue> m_colorBeforeReplace;
    std::deque<int> m_styled; // numbers of the blocks styled, oldest first
    QHash<ColorValue, QTextCharFormat> m_formats;
    // The input method's formats of the composition under way, in the
    // caret block's layout.
    QList<QTextLayout::FormatRange> m_preeditFormats;
    bool m_locked = false;
    bool m_visible = true;
    double m_rightMargin = 0;
    LineGutter* m_gutter; // a child
    bool m_lineNumbers = false;
    int m_gutterDigits = 1;
    // Between the announcement of a new content and its arrival.
    bool m_replacing = false;
    int m_pendingDigits = 0; // the new content's, until applied
    Qt::ScrollBarPolicy m_barPolicy = Qt::ScrollBarAsNeeded; // to restore after
    std::optional<ColorValue> m_gutterText;
    std::optional<ColorValue> m_gutterBack;
    std::optional<QFont> m_gutterFont;
    PaintedNumbers m_painted;
};

} // namespace zarn
