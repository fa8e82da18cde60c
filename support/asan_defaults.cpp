// Instrumented builds only. Freed memory waits in a quarantine of 16 MB, not 256: a use soon
// after a free is still caught, and a run that frees much reuses its memory instead of mapping
// (and shadowing) new pages, which made the preprocessor three times slower. A program adds
// its own options through VRC_ASAN_OPTIONS.
#ifndef VRC_ASAN_OPTIONS
#define VRC_ASAN_OPTIONS ""
#endif
extern "C" const char *__asan_default_options() { return VRC_ASAN_OPTIONS "quarantine_size_mb=16"; }
