// Sanitizer builds only read this (the window tests, under a display or xvfb-run): libdbus, which SDL
// opens for a desktop window's screensaver and input method, keeps one allocation for the life of the
// process by design, so it is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
