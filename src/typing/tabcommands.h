#pragma once

namespace zarn {

class CommandRegistry;
class TabsHost;

// Options > Set Tabs and Options > Set Command Character. Each opens its
// dialog, or brings forward the one already open.
void installTabCommands(CommandRegistry& registry, TabsHost& host);

} // namespace zarn
