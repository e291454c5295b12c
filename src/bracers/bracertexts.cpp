/*
 * Builds the texts the bracer commands show, with CR LF line ends. The help text also needs a
 * caret position, and cursorHelpCaretSingleBreaks() works it out from cursorHelpText() itself, so
 * a change to that text's line breaks is followed, but kCursorHelpCaret must still fit the
 * wording.
 */
#include "bracertexts.h"

namespace zarn::bracers {

namespace {

constexpr QStringView kCrLf = u"\r\n";

} // namespace

QString cursorHelpText()
{
    return QStringLiteral("Place the cursor just BEFORE a bracer\r\n"
                          "Notice the happy cursor in the example below:\r\n"
                          "\r\n"
                          "/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}\r\n");
}

int cursorHelpCaretSingleBreaks()
{
    const QString text = cursorHelpText();
    // The constant counts a CR LF as two characters and the result counts it as one, so one is
    // taken off for each pair before the caret: in the last line, after three breaks, that is
    // three.
    return kCursorHelpCaret - int(QStringView(text).left(kCursorHelpCaret).count(kCrLf));
}

QString mismatchText()
{
    return QStringLiteral(
        "No matching bracer located!\r\nHit 'Ok' to continue checking, or 'Cancel' to abort");
}

QString summaryText(qint64 curly, qint64 round)
{
    return QStringLiteral("Finished checking selected text.\r\n\r\n") + QString::number(curly)
        + QStringLiteral(" Curly Bracers checked\r\n") + QString::number(round)
        + QStringLiteral(" Bracers checked\r\n") + QString::number(curly + round)
        + QStringLiteral(" Total bracers checked.");
}

QString progressToggleText(bool showProgress)
{
    if (showProgress)
        return QStringLiteral("Cursor positioning will be shown\r\n"
                              "during the Selected Text Bracer Check.\r\n"
                              "This will slow down the process.");
    return QStringLiteral("Cursor positioning will not be shown\r\n"
                          "during the Selected Text Bracer Check.\r\n"
                          "This will greatly speed up the process.");
}

} // namespace zarn::bracers
