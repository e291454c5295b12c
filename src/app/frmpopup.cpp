/*
 * Shows plain text in a read-only window that can be filled again and again. showText normalises
 * the text, places the caret and raises the window; resizeEvent sizes the text box by hand, as no
 * layout does.
 */
#include "frmpopup.h"

#include "platform/richsurface.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <algorithm>

namespace zarn {

frmPopUp::frmPopUp(QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_txt(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmPopUp"));
    setWindowTitle(QStringLiteral("Zarn Edit (PopUp)"));
    m_txt->setObjectName(QStringLiteral("txtMain"));
    m_txt->setAccessibleName(QStringLiteral("Text"));
    m_txt->setReadOnly(true);
    m_txt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The size is in twips: at 15 per pixel it comes to 567 by 324 pixels.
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
    // The pair goes first, or "\r\n" would turn into two line breaks and shift the caret offsets.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_txt->setPlainText(shown);
    QTextCursor c = m_txt->textCursor();
    // characterCount includes the closing paragraph separator, so "abc" counts 4 and the caret may
    // stand at 0 to 3.
    c.setPosition(std::clamp(caret, 0, int(m_txt->document()->characterCount() - 1)));
    m_txt->setTextCursor(c);
    setWindowTitle(caption);
    // Centred once only, so later texts leave the window where the user put it.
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
    // The floors keep the box's size positive in a tiny window.
    const double h = std::max(height() * ty - 15, 15.0);
    const double w = std::max(width() * tx - 30, 30.0);
    m_txt->setGeometry(0, 0, qRound(w / tx), qRound(h / ty));
}

} // namespace zarn
