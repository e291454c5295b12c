#pragma once

namespace zarn {

struct LockKeyState {
    bool known = false; // false where the platform does not tell
    bool capsLock = false;
    bool numLock = false;
};

LockKeyState readLockKeys();

} // namespace zarn
