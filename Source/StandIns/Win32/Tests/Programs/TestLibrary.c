/* A library for tests of library loading. Loading it for code runs its initialiser, which sets
 * the environment variable FW_TEST_LIBRARY_LOADED to "1"; a load as data must not. */
#include <stdlib.h>

__attribute__((constructor)) static void MarkLoaded(void) { setenv("FW_TEST_LIBRARY_LOADED", "1", 1); }

__attribute__((visibility("default"))) int FwTestLibraryAnswer(void) { return 42; }
