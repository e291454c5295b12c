#pragma once

#include <QStyle>
#include <span>

class QAction;

namespace zarn {

// The items frmMain reaches by name in code; the table fills them.
struct MenuItems {
    QAction* mnuWordWrap = nullptr;
    QAction* mnuAutoCompleteBracers = nullptr;
    QAction* mnuSelTxtBracerCheckFlag = nullptr;
    QAction* mnuCompileAddNotes = nullptr;
    QAction* mnuCompileLineFeeds = nullptr;
    QAction* mnuFindNext = nullptr;
    QAction* mnuFindPrevious = nullptr;
    QAction* mnuLineNumbers = nullptr;
    QAction* mnuTypeOverClosers = nullptr;
};

// How an item's keys work.
enum class KeyUse {
    None,
    Action, // the action's own shortcut
    // Shown as the action's shortcut, but the text control claims the key
    // (Cut, Copy, Paste, Select All) while it has the focus, so the key
    // reaches the editor's key handler.
    Claimed,
};

// One row: an item of a menu, or a separator (no caption). `menu` is the
// object name of the menu it stands in; "mnuPopUp" is the popup menu, never
// shown in the menu bar.
struct MenuEntry {
    const char* menu = nullptr;
    const char* name = nullptr;
    const char* caption = nullptr; // nullptr: a separator
    const char* keys = nullptr;
    KeyUse keyUse = KeyUse::None;
    bool checkable = false;
    bool checked = false;
    bool enabled = true; // at start
    bool beyondParts = false; // our own addition to the menus
    const char* toolKey = nullptr; // the toolbar button that runs this item
    const char* toolTip = nullptr;
    QStyle::StandardPixmap toolIcon = QStyle::SP_CustomBase;
    QAction* MenuItems::*typed = nullptr;

    constexpr bool isSeparator() const { return caption == nullptr; }
    constexpr MenuEntry key(const char* k, KeyUse use = KeyUse::Action) const
    {
        MenuEntry e = *this;
        e.keys = k;
        e.keyUse = use;
        return e;
    }
    constexpr MenuEntry tick(bool on) const
    {
        MenuEntry e = *this;
        e.checkable = true;
        e.checked = on;
        return e;
    }
    constexpr MenuEntry disabled() const
    {
        MenuEntry e = *this;
        e.enabled = false;
        return e;
    }
    constexpr MenuEntry tool(const char* k, const char* tip, QStyle::StandardPixmap icon) const
    {
        MenuEntry e = *this;
        e.toolKey = k;
        e.toolTip = tip;
        e.toolIcon = icon;
        return e;
    }
    constexpr MenuEntry beyond() const
    {
        MenuEntry e = *this;
        e.beyondParts = true;
        return e;
    }
    constexpr MenuEntry as(QAction* MenuItems::*member) const
    {
        MenuEntry e = *this;
        e.typed = member;
        return e;
    }
};

struct TopMenu {
    const char* name;
    const char* caption;
};

// The menu bar's menus in order, then the popup menu.
std::span<const TopMenu> topMenus();
// Every item of every menu in order, the recent-file entries and the popup
// menu included. Toolbar buttons stand left to right in the order of their
// items.
std::span<const MenuEntry> menuTable();

constexpr const char* kPopUpMenu = "mnuPopUp";
constexpr int kRecentFileEntries = 5;

} // namespace zarn
