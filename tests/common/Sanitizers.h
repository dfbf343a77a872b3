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
