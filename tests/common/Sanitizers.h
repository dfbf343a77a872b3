#pragma once
// Which sanitizer a test binary was built with, for the few tests a sanitizer cannot run.
#if defined(__SANITIZE_THREAD__)
#define VAROMEK_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VAROMEK_UNDER_TSAN 1
#endif
#endif

// ThreadSanitizer's clone() interception (LLVM 14) fails a check in the child of QProcess: a test
// that starts another program cannot run under it.
#ifdef VAROMEK_UNDER_TSAN
constexpr bool kStartsNoProcessUnderTsan = true;
#else
constexpr bool kStartsNoProcessUnderTsan = false;
#endif

// How many times longer a test may wait for something before it fails under a sanitizer, which
// runs the code several times slower (the wait ends as soon as the thing is there).
#if defined(VAROMEK_UNDER_TSAN)
constexpr int kSanitizerSlowdown = 5;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSanitizerSlowdown = 3;
#else
constexpr int kSanitizerSlowdown = 1;
#endif
#else
constexpr int kSanitizerSlowdown = 1;
#endif
