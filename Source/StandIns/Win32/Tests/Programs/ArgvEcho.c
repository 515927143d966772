/* A program for tests of process creation: records how it was started into the file named by
 * the environment variable FW_ARGV_ECHO_FILE, as zero-terminated records:
 *   "fds=<descriptors open above 2>", "detached=<1 when it leads its own session>",
 *   "cwd=<current folder>", then each argument from argv[1] on.
 * The file is written under a temporary name and renamed into place, so a reader sees all of
 * it or nothing. Exits with 0, or 2 when the variable is missing or the file cannot be made. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* Out = getenv("FW_ARGV_ECHO_FILE");
    if (!Out || !*Out) return 2;

    int OpenDescriptors = 0;
    DIR* Folder = opendir("/proc/self/fd");
    if (Folder) {
        struct dirent* Entry;
        while ((Entry = readdir(Folder)) != NULL) {
            char* End = NULL;
            const long Descriptor = strtol(Entry->d_name, &End, 10);
            if (*End == 0 && End != Entry->d_name && Descriptor > 2 && Descriptor != dirfd(Folder)) ++OpenDescriptors;
        }
        closedir(Folder);
    }

    char Temporary[4096];
    snprintf(Temporary, sizeof(Temporary), "%s.tmp%ld", Out, (long)getpid());
    FILE* File = fopen(Temporary, "wb");
    if (!File) return 2;
    char Current[4096];
    if (!getcwd(Current, sizeof(Current))) Current[0] = 0;
    fprintf(File, "fds=%d%cdetached=%d%ccwd=%s%c", OpenDescriptors, 0, getsid(0) == getpid() ? 1 : 0, 0, Current, 0);
    for (int Index = 1; Index < argc; ++Index) fwrite(argv[Index], 1, strlen(argv[Index]) + 1, File);
    if (fclose(File) != 0 || rename(Temporary, Out) != 0) return 2;
    return 0;
}
