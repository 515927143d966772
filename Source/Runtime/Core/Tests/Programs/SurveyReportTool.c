/* Stands in for the system's diagnostic tool in the hardware survey's tests: started as
 * "<tool> /t <report file>", it writes a fixed report there. The report is written to a
 * temporary file first and then renamed, so a reader never sees half of it. */
#include <stdio.h>
#include <string.h>

static const char Report[] =
    "------------------\r\n"
    "System Information\r\n"
    "------------------\r\n"
    "      Machine name: TESTMACHINE\r\n"
    "         Processor: Test CPU @ 3.00GHz (8 CPUs), ~3.0GHz\r\n"
    "            Memory: 16384MB RAM\r\n"
    "Available OS Memory: 16310MB RAM\r\n"
    "   DirectX Version: DirectX 11\r\n"
    "---------------\r\n"
    "Display Devices\r\n"
    "---------------\r\n"
    "          Card name: Test Graphics 1000\r\n"
    "       Current Mode: 1920 x 1080 (32 bit) (60Hz)\r\n"
    "   Dedicated Memory: 4035 MB\r\n"
    "     Driver Version: 10.18.13.5582\r\n"
    "-------------\r\n"
    "Sound Devices\r\n"
    "-------------\r\n"
    "        Description: Speakers\r\n";

int main(int Count, char** Arguments) {
    if (Count != 3 || strcmp(Arguments[1], "/t") != 0) return 2;
    char Path[4096];
    snprintf(Path, sizeof(Path), "%s", Arguments[2]);
    for (char* Char = Path; *Char; ++Char) {
        if (*Char == '\\') *Char = '/';
    }
    char Temporary[4200];
    snprintf(Temporary, sizeof(Temporary), "%s.partial", Path);
    FILE* File = fopen(Temporary, "wb");
    if (!File) return 1;
    fwrite(Report, 1, sizeof(Report) - 1, File);
    fclose(File);
    return rename(Temporary, Path) == 0 ? 0 : 1;
}
