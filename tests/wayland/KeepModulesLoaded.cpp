// Preloaded into the sanitizer run of the Wayland test: a module that is
// unloaded before exit takes its globals with it, and LeakSanitizer then counts
// what they pointed to as leaked. Kept loaded, they are scanned like any other.
extern "C" int dlclose(void*) { return 0; }
