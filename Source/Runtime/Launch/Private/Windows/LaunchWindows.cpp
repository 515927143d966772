// Process entry: joins the arguments into one command line and runs the guarded main.
#include "LaunchEngineLoop.h"

#include <string>

int main(int argc, char** argv) {
    std::u16string CmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) CmdLine += u' ';
        for (const char* c = argv[i]; *c; ++c) CmdLine += char16_t(static_cast<unsigned char>(*c));
    }
    return GuardedMain(CmdLine.c_str());
}
