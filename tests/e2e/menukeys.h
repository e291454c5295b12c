#pragma once

#include <QStringList>

namespace zarntest {

// The keys, in xdotool's names, that run `item` of `menu` from the keyboard
// as the menu table lays it out: the menu's Alt mnemonic ("alt+e" for
// "&Edit"), then Down from the first item (which opening by keyboard
// highlights) to `item`, then Return. Separators, items disabled at start
// and hidden (empty) entries take no step. Empty when there is no such item.
QStringList menuKeys(const char* menu, const char* item);

} // namespace zarntest
