#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Texts of the bracer commands, shared by the window and the command line.
// Line breaks inside them are CR LF.
namespace zarn::bracers {

// MatchBracer without a partner; the box carries the application title.
inline const QString kNoPartnerText = QStringLiteral("Unable to find a matching bracer!");

// The cursor-positioning help shown in the plain-text viewer.
inline const QString kCursorHelpCaption = QStringLiteral("Zarn Edit - Elementary Cursor Positioning 101");
inline const QString kCursorHelpFont = QStringLiteral("Courier New");
constexpr int kCursorHelpFontSize = 9;
// Just before the "{" of "{yuck}", counting CR LF as two.
constexpr int kCursorHelpCaret = 127;
// Four lines, each ended by CR LF; 158 characters.
QString cursorHelpText();
// kCursorHelpCaret in the same text with each CR LF counted as one character,
// as a viewer that keeps single line feeds counts it.
int cursorHelpCaretSingleBreaks();

// The selected-text check.
inline const QString kNoSelectionText = QStringLiteral("Select some text first!");
inline const QString kNoSelectionTitle = QStringLiteral("Bracer Checker");
inline const QString kMismatchTitle = QStringLiteral("Mis-Matched Bracer!");
QString mismatchText();
inline const QString kSummaryTitle = QStringLiteral("Mismatched Bracer Checker");
QString summaryText(qint64 curly, qint64 round);

// Confirmation of the "Show Active Progress (slower)" toggle, for its new state.
inline const QString kProgressToggleTitle = QStringLiteral("Bracer Check Visuals");
QString progressToggleText(bool showProgress);

} // namespace zarn::bracers
