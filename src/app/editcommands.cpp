// The Edit menu's clipboard and format commands, Font, and the bookmark.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace zarn {

namespace {

// Other programs here expect LF breaks.
QString withLf(QString text)
{
    // Only whole CR LF pairs are replaced, so "a\r\nb" becomes "a\nb" while a lone CR or LF stays
    // as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

// The index picks the action: 1 cuts, 2 copies, 3 pastes, 4 selects everything, and other values
// do nothing. installEditCommands relies on these numbers for both the Edit menu and the popup
// commands.
void frmMain::mnuCutCopyPaste_Click(int index)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (index) {
    case 1:
        // With nothing selected the clipboard keeps what it held and the document is not marked as
        // changed.
        if (rtfMain->selLength() == 0)
            return;
        // The text must reach the clipboard before the next call deletes the selection it is read
        // from.
        clipboard->setText(withLf(rtfMain->selText()));
        rtfMain->setSelText(QString());
        sDocumentChanged = true;
        break;
    case 2:
        if (rtfMain->selLength() == 0)
            return;
        clipboard->setText(withLf(rtfMain->selText()));
        break;
    case 3:
        // Plain text only; no text deletes the selection all the same.
        rtfMain->setSelText(clipboard->text());
        sDocumentChanged = true;
        break;
    case 4:
        if (m_document->length() == 0)
            return;
        rtfMain->select(0, m_document->length());
        break;
    default:
        break;
    }
}

// A named plain-text document cannot keep fonts: formatting it is no change
// to save. A rich-text or unnamed one can.
void frmMain::markFormatted()
{
    // Without a selection no existing text takes the format, so there is nothing to mark.
    if (rtfMain->selLength() == 0)
        return;
    if (sActiveFileName.isEmpty() || isRichTextName(QFileInfo(sActiveFileName).fileName()))
        sDocumentChanged = true;
}

// Bold, italic and underline share this through a getter and a setter of the surface. The getter
// gives no value for a mixed selection: half bold text becomes all bold on the first call, and the
// second call then reads true and clears it.
void frmMain::toggleAttribute(std::optional<bool> (RichSurface::*get)() const, void (RichSurface::*set)(bool))
{
    const std::optional<bool> on = (rtfMain->*get)();
    (rtfMain->*set)(!(on && *on)); // mixed counts as off
    markFormatted();
}

void frmMain::mnuFont_Click()
{
    m_dialog.CancelError = false;
    // Over a mixed selection the dialog starts from its first character.
    const int start = rtfMain->selStart();
    const int length = rtfMain->selLength();
    // Reads one attribute. When a selection gives no single value, it is narrowed to its first
    // character for a second read and then restored, because the setters below must act on the
    // whole range. With no selection the missing value is returned as it is.
    auto first = [&](auto get) {
        auto value = (rtfMain->*get)();
        if (!value && length > 0) {
            rtfMain->select(start, 1);
            value = (rtfMain->*get)();
            rtfMain->select(start, length);
        }
        return value;
    };
    // An attribute that still has no value starts from the document's default font, or as not bold
    // and not italic.
    m_dialog.FontName = first(&RichSurface::selFontName).value_or(m_document->defaultFont().family());
    m_dialog.FontSize = first(&RichSurface::selFontSize).value_or(m_document->defaultFont().pointSizeF());
    m_dialog.FontBold = first(&RichSurface::selBold).value_or(false);
    m_dialog.FontItalic = first(&RichSurface::selItalic).value_or(false);
    // A cancel changes nothing: applying the starting values again would
    // flatten a mixed selection.
    if (!m_dialog.ShowFont())
        return;
    // After OK all four attributes are set over the whole selection, so any mix in it becomes
    // uniform.
    rtfMain->setSelFontName(m_dialog.FontName);
    rtfMain->setSelFontSize(m_dialog.FontSize);
    rtfMain->setSelBold(m_dialog.FontBold);
    rtfMain->setSelItalic(m_dialog.FontItalic);
    markFormatted();
}

void frmMain::mnuSetBookMark_Click()
{
    // One offset is kept, so a new bookmark replaces the previous one.
    nBookmark = rtfMain->selStart();
    MsgBox(
        QStringLiteral("Bookmark set at current cursor location"), MsgStyle::Ok, QStringLiteral("Bookmark"));
}

void frmMain::mnuGoToBookmark_Click()
{
    rtfMain->setSelStart(nBookmark);
}

// A line here is a text block. The user counts from 1 and QTextDocument from 0, hence the + 1 in
// the suggested answer and the - 1 in the lookup.
void frmMain::mnuGoToLine_Click()
{
    QTextDocument* d = m_document->textDocument();
    const int lines = d->blockCount();
    const std::optional<QString> answer
        = prompter().inputBox(QStringLiteral("Go to line (1 to %1):").arg(lines),
            QStringLiteral("Go to Line"), QString::number(rtfMain->textCursor().blockNumber() + 1));
    if (!answer)
        return;
    // Digits with optional blanks around them pass, so " 12 " is taken as 12. Signs are refused
    // here, since toInt alone would accept "+5".
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[0-9]+\\s*$"));
    bool ok = wholeNumber.match(*answer).hasMatch();
    // A number too large for int, such as 99999999999, matches the pattern but makes toInt clear
    // ok, and so ends in the message below.
    const int line = ok ? answer->trimmed().toInt(&ok) : 0;
    if (!ok || line < 1 || line > lines) {
        MsgBox(QStringLiteral("There is no line ") + *answer + QLatin1Char('.'), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return;
    }
    select(m_document->toOffset(d->findBlockByNumber(line - 1).position()), 0);
    rtfMain->ensureCursorVisible();
    rtfMain->setFocus();
}

// Ties command names to their handlers. The lambdas capture this, so the commands may run only
// while the window exists.
void frmMain::installEditCommands()
{
    CommandRegistry& r = *m_menus;
    for (int i = 1; i <= 4; ++i)
        r.registerCommand(
            QStringLiteral("mnuCutCopyPaste%1").arg(i), [this, i] { mnuCutCopyPaste_Click(i); });
    r.registerCommand(QStringLiteral("mnuPopUpCut"), [this] { mnuCutCopyPaste_Click(1); });
    r.registerCommand(QStringLiteral("mnuPopUpCopy"), [this] { mnuCutCopyPaste_Click(2); });
    r.registerCommand(QStringLiteral("mnuPopUpPaste"), [this] { mnuCutCopyPaste_Click(3); });
    // The getter and setter passed together must belong to the same attribute, or the toggle would
    // test one and change another.
    r.registerCommand(QStringLiteral("mnuBold"),
        [this] { toggleAttribute(&RichSurface::selBold, &RichSurface::setSelBold); });
    r.registerCommand(QStringLiteral("mnuItalic"),
        [this] { toggleAttribute(&RichSurface::selItalic, &RichSurface::setSelItalic); });
    r.registerCommand(QStringLiteral("mnuUnderline"),
        [this] { toggleAttribute(&RichSurface::selUnderline, &RichSurface::setSelUnderline); });
    r.registerCommand(QStringLiteral("mnuFont"), [this] { mnuFont_Click(); });
    r.registerCommand(QStringLiteral("mnuUndo"), [this] { undo(); });
    r.registerCommand(QStringLiteral("mnuRedo"), [this] { redo(); });
    r.registerCommand(QStringLiteral("mnuGoToLine"), [this] { mnuGoToLine_Click(); });
    r.registerCommand(QStringLiteral("mnuSetBookMark"), [this] { mnuSetBookMark_Click(); });
    r.registerCommand(QStringLiteral("mnuPopUpSetBookmark"), [this] { mnuSetBookMark_Click(); });
    r.registerCommand(QStringLiteral("mnuGoToBookmark"), [this] { mnuGoToBookmark_Click(); });
    r.registerCommand(QStringLiteral("mnuPopUpGotoBookmark"), [this] { mnuGoToBookmark_Click(); });
}

} // namespace zarn
