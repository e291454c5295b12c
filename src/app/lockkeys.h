#pragma once

namespace zarn {

struct LockKeyState {
    bool known = false; // false where the platform does not tell
    bool capsLock = false;
    bool numLock = false;
};

LockKeyState readLockKeys();

// How many times readLockKeys ran, for tests: each run may be a round trip
// to the display server.
int lockKeyReadCount();

} // namespace zarn
