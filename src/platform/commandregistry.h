#pragma once

#include <QString>
#include <functional>

namespace zarn {

// Where a subsystem registers the commands of its menu items, by the items'
// names. An item shows once its command is registered; a checkable item's
// command runs after its tick has flipped.
class CommandRegistry {
public:
    virtual ~CommandRegistry() = default;
    // False (and nothing registered) for a name the menu bar does not have.
    virtual bool registerCommand(const QString& itemName, std::function<void()> run) = 0;
};

} // namespace zarn
