/*
 * Shows a text in a reusable read-only window, after making it cheap enough to lay out. showText
 * brings line ends to LF, cuts overlong lines through withLongLinesCut, and only then sets the
 * text and the caret, because the caret has to follow the cuts. The window is centred on its first
 * showing and afterwards stays where the user left it.
 */
#include "frmpopup.h"

#include "platform/richsurface.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <algorithm>

namespace zarn {

namespace {

// Laying out one line costs far more than its length: a help file with a
// line of megabytes would hold the window for minutes.
constexpr qsizetype kLongestLine = 65536;

QString cutNote(qsizetype dropped)
{
    return QStringLiteral(" [\u2026 the rest of this line, %L1 characters, was left out]").arg(dropped);
}

// A caret at `at` of `text` once the lines are cut, in the viewer's text.
int caretAfterCut(int at, qsizetype kept, qsizetype dropped, qsizetype note, qsizetype lineStart)
{
    // Three cases: kept text, dropped text, and what follows the line. With lineStart 0, kept
    // 65,536 and dropped 4,464, a caret at 68,000 goes to 65,536, just before the note, while one
    // at 70,001 becomes 65,537 plus the note's length.
    const qsizetype cutAt = lineStart + kept;
    if (at <= cutAt)
        return at;
    if (at <= cutAt + dropped)
        return int(cutAt);
    return int(at - dropped + note);
}

} // namespace

QString withLongLinesCut(const QString& text, int* caret)
{
    QString out;
    qsizetype copied = 0; // of `text`, up to here
    qsizetype shift = 0; // characters out minus characters in, so far
    const int wanted = caret ? *caret : 0;
    int moved = wanted;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > kLongestLine) {
            qsizetype kept = kLongestLine;
            // A surrogate pair across the cut would leave half a character, so the whole pair goes
            // to the dropped part.
            if (text[start + kept - 1].isHighSurrogate())
                --kept;
            const qsizetype dropped = end - start - kept;
            const QString note = cutNote(dropped);
            out += QStringView(text).sliced(copied, start + kept - copied);
            out += note;
            copied = end;
            // Each cut line that starts before the caret works its place out afresh from `wanted`,
            // so the last such line decides. `shift` must still hold only the earlier lines'
            // changes here, and takes in this line's afterwards.
            if (wanted > start)
                moved = int(caretAfterCut(wanted, kept, dropped, note.size(), start) + shift);
            shift += note.size() - dropped;
        }
        start = end + 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    if (caret)
        *caret = moved;
    return out;
}

frmPopUp::frmPopUp(QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_txt(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmPopUp"));
    setWindowTitle(QStringLiteral("Zarn Edit (PopUp)"));
    m_txt->setObjectName(QStringLiteral("txtMain"));
    m_txt->setAccessibleName(QStringLiteral("Text"));
    m_txt->setReadOnly(true);
    // Comes after setReadOnly, which sets these flags itself; the keyboard flag lets the caret be
    // moved and text selected by keys.
    m_txt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(qRound(8505 / RichSurface::twipsPerPixelX()), qRound(4860 / RichSurface::twipsPerPixelY()));
}

void frmPopUp::showText(
    const QString& caption, const QString& text, const QString& fontName, int pointSize, bool bold, int caret)
{
    QFont f(fontName, pointSize);
    f.setStyleHint(QFont::TypeWriter); // a fixed-pitch stand-in where the face is missing
    f.setBold(bold);
    m_txt->setFont(f);
    QString shown = text;
    // CRLF goes first, or each pair would turn into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    shown = withLongLinesCut(shown, &caret);
    m_txt->setPlainText(shown);
    QTextCursor c = m_txt->textCursor();
    // characterCount() includes the closing paragraph mark, so an empty text counts 1 and the
    // caret is held to 0.
    c.setPosition(std::clamp(caret, 0, int(m_txt->document()->characterCount() - 1)));
    m_txt->setTextCursor(c);
    setWindowTitle(caption);
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void frmPopUp::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const double tx = RichSurface::twipsPerPixelX();
    const double ty = RichSurface::twipsPerPixelY();
    // Worked in twips: at 15 to a pixel, a 567 by 324 window gives the text 565 by 323 pixels. The
    // lower bounds keep the size positive in a tiny window.
    const double h = std::max(height() * ty - 15, 15.0);
    const double w = std::max(width() * tx - 30, 30.0);
    m_txt->setGeometry(0, 0, qRound(w / tx), qRound(h / ty));
}

} // namespace zarn
