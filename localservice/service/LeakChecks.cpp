// The web stand-in draws its captcha pictures with Cairo's own text, which
// keeps Fontconfig's process-lifetime caches: not leaks of ours, so the leak
// checker of a sanitizer build leaves them out when the program ends.
#if defined(__SANITIZE_ADDRESS__)
#define LS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LS_LSAN 1
#endif
#endif
#ifdef LS_LSAN
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libfreetype.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
