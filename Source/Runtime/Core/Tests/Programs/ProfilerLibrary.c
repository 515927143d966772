/* Stand-ins for the profiling tools' libraries, built once per tool (see CMakeLists.txt). Each
 * export appends what it was called with to a log that FwProfilerCalls returns, so a test can
 * see which calls a connector made. */
#include <stdio.h>
#include <string.h>

#define FW_EXPORT __attribute__((visibility("default")))

static char CallLog[1024];

static void Record(const char* Text) {
    if (strlen(CallLog) + strlen(Text) + 2 < sizeof(CallLog)) {
        strcat(CallLog, Text);
        strcat(CallLog, ";");
    }
}

FW_EXPORT const char* FwProfilerCalls(void) { return CallLog; }

#if defined(FW_PROFILER_AQTIME)
FW_EXPORT void EnableProfiling(int Enable) {
    char Text[32];
    snprintf(Text, sizeof(Text), "Enable(%d)", Enable);
    Record(Text);
}
#elif defined(FW_PROFILER_VSPERF_STOP_ONLY)
/* Only half of the pair: the connector must refuse this library. */
FW_EXPORT int StopProfile(int Level, unsigned Id) {
    (void)Level;
    (void)Id;
    Record("Stop");
    return 0;
}
#elif defined(FW_PROFILER_VTUNE_DECORATED)
/* Only the decorated names of the 32-bit calling convention, "_VTPause@0" and "_VTResume@0",
 * in this system's spelling of them ('$' for '@', see the library stand-in). */
FW_EXPORT void _VTPause$0(void) { Record("Pause"); }
FW_EXPORT void _VTResume$0(void) { Record("Resume"); }
#endif
