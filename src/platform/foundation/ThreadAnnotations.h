// Lock annotations read by clang's -Wthread-safety; other compilers ignore them.
#pragma once

#if defined(__clang__)
#define RC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define RC_THREAD_ANNOTATION(x)
#endif

#define GUARDED_BY(x) RC_THREAD_ANNOTATION(guarded_by(x))
// Guards what the pointer points to; the pointer itself needs GUARDED_BY.
#define PT_GUARDED_BY(x) RC_THREAD_ANNOTATION(pt_guarded_by(x))
// The caller must already hold these locks, and still holds them on return.
#define REQUIRES(...) RC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller must not hold these locks, typically because the function takes them itself.
#define EXCLUDES(...) RC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define CAPABILITY(x) RC_THREAD_ANNOTATION(capability(x))
#define ACQUIRE(...) RC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) RC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define SCOPED_CAPABILITY RC_THREAD_ANNOTATION(scoped_lockable)
#define NO_THREAD_SAFETY_ANALYSIS RC_THREAD_ANNOTATION(no_thread_safety_analysis)
