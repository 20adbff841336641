// Sanitizer builds only read this: libdbus (which SDL opens for a desktop window's screensaver and input
// method) keeps one allocation for the life of the process by design, so it is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
