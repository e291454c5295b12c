/*
 * Carries out the Edit menu's clipboard, font, bookmark and Go to Line commands on the host's text
 * surface. installEditCommands() binds command names to the handlers, and the popup names reuse
 * the same handlers as the menu. Each handler gets the surface, document and dialog from the host
 * when it runs, so nothing is stored here between calls. Clipboard changes mark the document
 * changed directly, while formatting goes through markFormatted(), which asks the host first.
 */
#include "editcommands.h"

#include "document/scriptdocument.h"
#include "edit/edithost.h"
#include "platform/commandregistry.h"
#include "platform/commondialog.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>

namespace zarn {

namespace {

// Other programs here expect LF breaks.
QString withLf(QString text)
{
    // Only CR LF pairs are changed; a CR on its own stays.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// A named plain-text document cannot keep fonts: formatting it is no change
// to save. A rich-text or unnamed one can.
void markFormatted(EditHost& host)
{
    // Without a selection no existing text was reformatted, so there is nothing to save.
    if (host.surface().selLength() > 0 && host.keepsFormatting())
        host.markChanged();
}

void toggleAttribute(
    EditHost& host, std::optional<bool> (RichSurface::*get)() const, void (RichSurface::*set)(bool))
{
    RichSurface& ed = host.surface();
    // The state is read before it is set. Over a mixed selection the first use turns the attribute
    // on everywhere and the second turns it off.
    const std::optional<bool> on = (ed.*get)();
    (ed.*set)(!(on && *on)); // mixed counts as off
    markFormatted(host);
}

} // namespace

void mnuCutCopyPaste_Click(EditHost& host, int index)
{
    RichSurface& ed = host.surface();
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (index) {
    case 1:
        // Returning early keeps the clipboard's present content when nothing is selected.
        if (ed.selLength() == 0)
            return;
        // The copy must come first, since the next call empties the selection.
        clipboard->setText(withLf(ed.selText()));
        ed.setSelText(QString());
        host.markChanged();
        break;
    case 2:
        if (ed.selLength() == 0)
            return;
        clipboard->setText(withLf(ed.selText()));
        break;
    case 3:
        // Plain text only; no text deletes the selection all the same.
        ed.setSelText(clipboard->text());
        host.markChanged();
        break;
    case 4:
        if (host.document().length() == 0)
            return;
        ed.select(0, host.document().length());
        break;
    default:
        break;
    }
}

void mnuBold_Click(EditHost& host)
{
    toggleAttribute(host, &RichSurface::selBold, &RichSurface::setSelBold);
}

void mnuItalic_Click(EditHost& host)
{
    toggleAttribute(host, &RichSurface::selItalic, &RichSurface::setSelItalic);
}

void mnuUnderline_Click(EditHost& host)
{
    toggleAttribute(host, &RichSurface::selUnderline, &RichSurface::setSelUnderline);
}

void mnuFont_Click(EditHost& host)
{
    RichSurface& ed = host.surface();
    CommonDialog& dialog = host.commonDialog();
    dialog.CancelError = false;
    // Over a mixed selection the dialog starts from its first character.
    const int start = ed.selStart();
    const int length = ed.selLength();
    // An empty value over a selection means it is mixed, so the first character is selected for a
    // moment and asked instead. The full selection must be restored, or the setters further down
    // would format that one character only. With just a caret there is no such retry and the
    // defaults below apply.
    auto first = [&](auto get) {
        auto value = (ed.*get)();
        if (!value && length > 0) {
            ed.select(start, 1);
            value = (ed.*get)();
            ed.select(start, length);
        }
        return value;
    };
    const QFont defaults = host.document().defaultFont();
    dialog.FontName = first(&RichSurface::selFontName).value_or(defaults.family());
    dialog.FontSize = first(&RichSurface::selFontSize).value_or(defaults.pointSizeF());
    dialog.FontBold = first(&RichSurface::selBold).value_or(false);
    dialog.FontItalic = first(&RichSurface::selItalic).value_or(false);
    // Taken after the fields are filled and before the dialog opens, as ShowFont() leaves the
    // user's choice in those same fields. If sizes 10 and 12 are mixed, 10 is shown; ticking only
    // Bold leaves the size equal to `shown`, so both sizes survive.
    const FontChoice shown { dialog.FontName, dialog.FontSize, dialog.FontBold, dialog.FontItalic };
    // A cancel changes nothing, and OK sets only what the user changed:
    // applying the starting values again would flatten a mixed selection.
    if (!dialog.ShowFont())
        return;
    bool changed = false;
    auto apply = [&](bool differs, auto set) {
        if (differs) {
            set();
            changed = true;
        }
    };
    apply(dialog.FontName != shown.name, [&] { ed.setSelFontName(dialog.FontName); });
    apply(dialog.FontSize != shown.size, [&] { ed.setSelFontSize(dialog.FontSize); });
    apply(dialog.FontBold != shown.bold, [&] { ed.setSelBold(dialog.FontBold); });
    apply(dialog.FontItalic != shown.italic, [&] { ed.setSelItalic(dialog.FontItalic); });
    // OK without a difference sets nothing and leaves the document unmarked.
    if (changed)
        markFormatted(host);
}

void mnuSetBookMark_Click(EditHost& host)
{
    // For a selection this is its start, whichever end the caret is at.
    host.setBookmark(host.surface().selStart());
    MsgBox(
        QStringLiteral("Bookmark set at current cursor location"), MsgStyle::Ok, QStringLiteral("Bookmark"));
}

void mnuGoToBookmark_Click(EditHost& host)
{
    host.surface().setSelStart(host.bookmark());
}

void mnuGoToLine_Click(EditHost& host)
{
    // Lines of the text: a long line shown in several blocks is one line.
    RichSurface& ed = host.surface();
    const ScriptDocument& doc = host.document();
    const int lines = doc.lineCount();
    const std::optional<QString> answer
        = prompter().inputBox(QStringLiteral("Go to line (1 to %1):").arg(lines),
            QStringLiteral("Go to Line"), QString::number(doc.lineOf(ed.textCursor().block()) + 1));
    // A cancelled prompt ends silently, whereas an empty answer goes on and gets the message
    // below.
    if (!answer)
        return;
    // toInt() alone would also take a sign, so "+5" is refused here. Spaces around the digits are
    // allowed and trimmed before the conversion.
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[0-9]+\\s*$"));
    bool ok = wholeNumber.match(*answer).hasMatch();
    // toInt() clears `ok` when the number overflows: "99999999999" passes the pattern but is still
    // reported as no line. Zero converts and is then caught by the range check.
    const int line = ok ? answer->trimmed().toInt(&ok) : 0;
    if (!ok || line < 1 || line > lines) {
        MsgBox(QStringLiteral("There is no line ") + *answer + QLatin1Char('.'), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return;
    }
    // The user counts lines from 1 and the document from 0, so answer 12 asks for lineStart(11).
    // That position is converted to an offset before the host places an empty selection there.
    host.select(doc.toOffset(doc.lineStart(line - 1)), 0);
    ed.ensureCursorVisible();
    ed.setFocus();
}

void installEditCommands(CommandRegistry& r, EditHost& host)
{
    // The handlers keep this pointer, so the host must live as long as they can be run.
    EditHost* h = &host;
    // The number in the name is the index passed on, so mnuCutCopyPaste4 is Select All. `i` is
    // captured by value because the handlers run after the loop has ended.
    for (int i = 1; i <= 4; ++i)
        r.registerCommand(
            QStringLiteral("mnuCutCopyPaste%1").arg(i), [h, i] { mnuCutCopyPaste_Click(*h, i); });
    r.registerCommand(QStringLiteral("mnuPopUpCut"), [h] { mnuCutCopyPaste_Click(*h, 1); });
    r.registerCommand(QStringLiteral("mnuPopUpCopy"), [h] { mnuCutCopyPaste_Click(*h, 2); });
    r.registerCommand(QStringLiteral("mnuPopUpPaste"), [h] { mnuCutCopyPaste_Click(*h, 3); });
    r.registerCommand(QStringLiteral("mnuBold"), [h] { mnuBold_Click(*h); });
    r.registerCommand(QStringLiteral("mnuItalic"), [h] { mnuItalic_Click(*h); });
    r.registerCommand(QStringLiteral("mnuUnderline"), [h] { mnuUnderline_Click(*h); });
    r.registerCommand(QStringLiteral("mnuFont"), [h] { mnuFont_Click(*h); });
    r.registerCommand(QStringLiteral("mnuGoToLine"), [h] { mnuGoToLine_Click(*h); });
    r.registerCommand(QStringLiteral("mnuSetBookMark"), [h] { mnuSetBookMark_Click(*h); });
    r.registerCommand(QStringLiteral("mnuPopUpSetBookmark"), [h] { mnuSetBookMark_Click(*h); });
    r.registerCommand(QStringLiteral("mnuGoToBookmark"), [h] { mnuGoToBookmark_Click(*h); });
    r.registerCommand(QStringLiteral("mnuPopUpGotoBookmark"), [h] { mnuGoToBookmark_Click(*h); });
}

} // namespace zarn
