#pragma once

// What the sanitizer passes of ./dev test build in, for the few tests that
// cannot run under one.
#if defined(__has_feature)
#define ZARN_TEST_HAS_FEATURE(x) __has_feature(x)
#else
#define ZARN_TEST_HAS_FEATURE(x) 0
#endif

namespace zarntest {

#if defined(__SANITIZE_ADDRESS__) || ZARN_TEST_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || ZARN_TEST_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Both reserve terabytes of address space for their shadow memory, so a test
// that limits the address space or weighs memory cannot run under them.
inline constexpr bool kShadowMemory = kAddressSanitizer || kThreadSanitizer;
inline constexpr const char* kNoAddressLimit
    = "a sanitizer's shadow memory does not fit under an address-space limit";

} // namespace zarntest

#undef ZARN_TEST_HAS_FEATURE
