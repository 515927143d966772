// The object system test program's user folders: the local application-data folder (where
// saved, generated and per-user ini files go) is a temporary folder for the program's run, so
// tests never read or change the real user's settings. A death test's child (the program run
// again) inherits the folder of the program that started it.
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ObjectTestUserFolders {

struct FTemporaryObjectUserFolders {
    std::string Root;
    FTemporaryObjectUserFolders() {
        if (const char* Inherited = std::getenv("FW_TEST_USERDATA"); Inherited && *Inherited) {
            ::setenv("XDG_DATA_HOME", Inherited, 1);
            return;
        }
        char Template[] = "/tmp/fw-objuserdata-XXXXXX";
        if (::mkdtemp(Template)) {
            Root = Template;
            ::setenv("FW_TEST_USERDATA", Template, 1);
            ::setenv("XDG_DATA_HOME", Template, 1);
        }
    }
    ~FTemporaryObjectUserFolders() {
        if (!Root.empty()) std::system(("rm -rf '" + Root + "'").c_str());
    }
};

// Made before main, and so before the first question for the folder, which is then kept.
FTemporaryObjectUserFolders GTemporaryObjectUserFolders;

} // namespace ObjectTestUserFolders
