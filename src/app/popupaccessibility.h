#pragma once

class QMenu;

namespace zarn {

// The accessibility bus reaches every window through the application, which
// lists the top-level windows but no popup window; a menu of the menu bar is
// still found through its item, a context menu is found nowhere although it
// names the application as its parent. Once this has run, the application
// also lists each open popup menu that no menu item leads to, and the bus
// hears when `menu` opens or closes.
void exposePopupMenu(QMenu& menu);

} // namespace zarn
