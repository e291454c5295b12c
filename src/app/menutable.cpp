/*
 * Describes the program's menus, their shortcuts and the toolbar buttons as two constant arrays,
 * and hands them out as read-only spans. Nothing here creates a menu or an action: MenuCommands
 * builds those from the rows. Two small helpers start a row, and the chained MenuEntry calls then
 * add to it, each returning a changed copy, so the whole table is worked out at compile time. Rows
 * are tied to their menus by object name, and the order of the rows carries meaning.
 */
#include "menutable.h"

namespace zarn {

namespace {

// Starts a row with the defaults of MenuEntry: enabled, not checkable, no keys and no toolbar
// button. The chained calls change only what differs. For Find Next, key("F3") sets the keys with
// KeyUse::Action, disabled() clears enabled, and as() stores which MenuItems pointer is to receive
// the action.
constexpr MenuEntry item(const char* menu, const char* name, const char* caption)
{
    MenuEntry e;
    e.menu = menu;
    e.name = name;
    // Must not be null, or the row would count as a separator. An empty string is fine: the
    // recent-file rows have one and are still items.
    e.caption = caption;
    return e;
}

// Leaves the caption null, which is the one thing isSeparator() tests. The name is null too unless
// given, so code that walks the table must allow for rows without one.
constexpr MenuEntry separator(const char* menu, const char* name = nullptr)
{
    MenuEntry e;
    e.menu = menu;
    e.name = name;
    return e;
}

// These names must match the ones in kTopMenus letter for letter, since nothing here checks that a
// row's menu exists.
constexpr const char* F = "mnuFile";
constexpr const char* E = "mnuEdit";
constexpr const char* T = "mnuTools";
constexpr const char* O = "mnuOptions";
constexpr const char* A = "mnuAbout";
constexpr const char* P = kPopUpMenu;

// The ampersand marks the letter that opens the menu with Alt, as in Alt+F for File, so each menu
// in the bar needs a letter of its own.
constexpr TopMenu kTopMenus[] = {
    { "mnuFile", "&File" },
    { "mnuEdit", "&Edit" },
    { "mnuTools", "&Tools" },
    { "mnuOptions", "&Options" },
    { "mnuAbout", "&About" },
    { "mnuPopUp", "PopUp" },
};

// Item names must be unique, because MenuCommands finds actions by name in a hash; hence
// mnuPopUpCut beside mnuCutCopyPaste1. The recent-file rows run from 0 to 4 to agree with
// kRecentFileEntries, so change both together. Moving a row with tool() can also move its button:
// Replace stands right of Find because its row comes later. The three bracer rows show their keys
// as part of the caption and leave the keys field null, so they ask for no shortcut.
constexpr MenuEntry kTable[] = {
    item(F, "mnuNew", "New").key("Ctrl+N").tool("NewFile", "New File", QStyle::SP_FileIcon),
    item(F, "mnuOpen", "Open File...")
        .key("Ctrl+O")
        .tool("OpenFile", "Open File...", QStyle::SP_DialogOpenButton),
    item(F, "mnuSaveIt", "Save").key("Ctrl+S"),
    item(F, "mnuSaveAs", "Save As...").tool("SaveAs", "Save File As...", QStyle::SP_DialogSaveButton),
    separator(F),
    item(F, "mnuExit", "Exit"),
    separator(F, "mnuRecentFilesSeperator"),
    item(F, "mnuRecentFiles0", ""),
    item(F, "mnuRecentFiles1", ""),
    item(F, "mnuRecentFiles2", ""),
    item(F, "mnuRecentFiles3", ""),
    item(F, "mnuRecentFiles4", ""),

    item(E, "mnuUndo", "Undo").key("Ctrl+Z", KeyUse::Claimed).beyond(),
    item(E, "mnuRedo", "Redo").key("Ctrl+Y", KeyUse::Claimed).beyond(),
    separator(E).beyond(),
    item(E, "mnuCutCopyPaste1", "Cut").key("Ctrl+X", KeyUse::Claimed),
    item(E, "mnuCutCopyPaste2", "Copy").key("Ctrl+C", KeyUse::Claimed),
    item(E, "mnuCutCopyPaste3", "Paste").key("Ctrl+V", KeyUse::Claimed),
    item(E, "mnuCutCopyPaste4", "Select All").key("Ctrl+A", KeyUse::Claimed),
    separator(E),
    item(E, "mnuBold", "Bold").key("Ctrl+B"),
    item(E, "mnuItalic", "Italic").key("Ctrl+I"),
    item(E, "mnuUnderline", "Underline").key("Ctrl+U"),
    separator(E),
    item(E, "mnuColorize", "Colorize All").tool("ColorizeAll", "Colorize", QStyle::SP_BrowserReload),
    item(E, "mnuColorizeSelection", "Colorize Selected Text")
        .tool("ColorizeSelected", "Colorize Selected Text", QStyle::SP_ArrowRight),
    separator(E),
    item(E, "mnuFind", "Find").key("Ctrl+F").tool("Find", "Find", QStyle::SP_FileDialogContentsView),
    item(E, "mnuFindNext", "Find Next").key("F3").disabled().as(&MenuItems::mnuFindNext),
    item(E, "mnuFindPrevious", "Find Previous")
        .key("Shift+F3")
        .disabled()
        .beyond()
        .as(&MenuItems::mnuFindPrevious),
    item(E, "mnuReplace", "Replace")
        .key("Ctrl+H")
        .tool("Replace", "Replace", QStyle::SP_FileDialogDetailedView),
    separator(E).beyond(),
    item(E, "mnuGoToLine", "Go to Line...").key("Ctrl+G").beyond(),
    item(E, "mnuCompleteWord", "Complete Word").key("Ctrl+Space").beyond(),
    item(E, "mnuSyntaxHint", "Show Syntax Hint").key("Ctrl+Shift+Space").beyond(),

    item(T, "mnuCmdProcPicker", "Command/Proc Picker")
        .key("Ctrl+P")
        .tool("CmdProcPicker", "Command/Proc Picker", QStyle::SP_FileDialogListView),
    item(T, "mnuTools_AnsiProcs", "Ansi Proc Selector")
        .tool("AnsiProc", "Insert Ansi Procs", QStyle::SP_DriveCDIcon),
    item(T, "mnuAscChrCalc", "Asc()/Chr() Calc")
        .tool("AscChr", "Asc<->Chr calculator", QStyle::SP_ComputerIcon),
    item(T, "mnuDBDialog", "Database Checker TEST"),
    separator(T),
    item(T, "mnuFindBracer0", "Find Next Bracer (reverse)     Ctrl+["),
    item(T, "mnuFindBracer1", "Find Next Bracer (forward)     Ctrl+]"),
    item(T, "mnuMatchBracers", "Find Matching Bracer              Ctrl+\\"),
    item(T, "mnuSelTxtBracerCheckFlag", "Show Active Progress (slower)")
        .key("Shift+F12")
        .tick(true)
        .as(&MenuItems::mnuSelTxtBracerCheckFlag),
    item(T, "mnuSelTxtBracerCheck", "Selected Text Bracer Check").key("F12"),
    separator(T),
    item(T, "mnuCompileAddNotes", "Add Notes to Compiled Output")
        .tick(true)
        .as(&MenuItems::mnuCompileAddNotes),
    item(T, "mnuCompileLineFeeds", "Add Cr/Lf Between Commands")
        .tick(true)
        .as(&MenuItems::mnuCompileLineFeeds),
    item(T, "mnuCompile", "Compile \"ZarnSC\" style Script"),
    separator(T),
    item(T, "mnuSetBookMark", "Set Bookmark").key("Shift+F1"),
    item(T, "mnuGoToBookmark", "GoTo Bookmark").key("F1"),
    separator(T).beyond(),
    item(T, "mnuProblems", "Problems").beyond(),
    item(T, "mnuNextProblem", "Next Problem").key("F8").beyond(),
    item(T, "mnuPreviousProblem", "Previous Problem").key("Shift+F8").beyond(),

    item(O, "mnuFont", "Font"),
    item(O, "mnuOptionsColors", "Colors"),
    item(O, "mnuSetTabs", "Set Tabs"),
    item(O, "mnuWordWrap", "Word Wrap").tick(true).as(&MenuItems::mnuWordWrap),
    item(O, "mnuLineNumbers", "Line Numbers").tick(false).beyond().as(&MenuItems::mnuLineNumbers),
    item(O, "mnuSetCommandCharacter", "Set Command Character"),
    item(O, "mnuAutoCompleteBracers", "Auto-Complete Bracers")
        .tick(true)
        .as(&MenuItems::mnuAutoCompleteBracers),
    item(O, "mnuTypeOverClosers", "Type Over Closing Bracers")
        .tick(false)
        .beyond()
        .as(&MenuItems::mnuTypeOverClosers),
    item(O, "mnuCompleteFromHelp", "Complete From Help File").tick(true).beyond(),
    item(O, "mnuLiveColors", "Colour As You Type").tick(false).beyond(),
    item(O, "mnuShowProblems", "Show Problems").tick(true).beyond(),

    item(A, "mnuHelp", "Help And Info"),
    item(A, "mnuHelpForWord", "Help for Word at Caret").key("Ctrl+F1").beyond(),

    item(P, "mnuPopUpCut", "Cut"),
    item(P, "mnuPopUpCopy", "Copy"),
    item(P, "mnuPopUpPaste", "Paste"),
    separator(P),
    item(P, "mnuPopUpSetBookmark", "Set Bookmark"),
    item(P, "mnuPopUpGotoBookmark", "Go to Bookmark"),
};

} // namespace

std::span<const TopMenu> topMenus()
{
    // The span takes its length from the array, so a new menu needs no count changed.
    return kTopMenus;
}

std::span<const MenuEntry> menuTable()
{
    // The array lives as long as the program, so callers may keep the span or pointers to its
    // rows.
    return kTable;
}

} // namespace zarn
