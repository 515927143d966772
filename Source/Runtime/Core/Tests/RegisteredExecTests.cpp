// The chain of registered console-command handlers: registration order decides who handles a
// line, and destroyed handlers leave the chain.
#include "Misc/Exec.h"

#include "Containers/String.h"
#include "Misc/CString.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace RegisteredExecTests {

// Output device that discards every line, so handlers have a device to write to and the tests
// print nothing.
class FSilentDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Accepts lines starting with its word and records who handled them.
class FWordHandler : public FRegisteredExec {
public:
    // Log is held by reference, so the vector must outlive the handler; each test declares Log
    // before its handlers, so it is destroyed after them.
    FWordHandler(const char* InId, std::vector<std::string>& InLog) : Id(InId), Log(InLog) {}
    bool Exec(UWorld*, const TCHAR* Cmd, FOutputDevice&) override {
        // Only the first 11 characters are compared, ignoring case, so both "RegExecTest go" and
        // "RegExecTest" match. Returning false lets StaticExec go on to the next handler.
        if (FCString::Strnicmp(Cmd, u"REGEXECTEST", 11) != 0) return false;
        Log.push_back(Id);
        return true;
    }

private:
    const char* Id;
    std::vector<std::string>& Log;
};

TEST(RegisteredExecTest, FirstRegisteredHandlerWinsUntilDestroyed) {
    std::vector<std::string> Log;
    FSilentDevice Device;
    FWordHandler* First = new FWordHandler("A", Log);
    FWordHandler Second("B", Log);

    // With A and B both alive, only A logs this line, so A, constructed first, is asked first and
    // the chain stops at the first true.
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"RegExecTest go", Device));
    delete First;
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"RegExecTest go", Device));
    EXPECT_EQ(Log, (std::vector<std::string>{"A", "B"}));
    // When no handler accepts the line, StaticExec returns false.
    EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"NoSuchCommandForAnyHandler", Device));
}

TEST(RegisteredExecTest, AHandlerRegisteredTwiceLeavesWhollyWhenDestroyed) {
    std::vector<std::string> Log;
    FSilentDevice Device;
    alignas(FWordHandler) unsigned char Storage[sizeof(FWordHandler)];
    new (Storage) FWordHandler("Twice", Log);
    // Constructing twice at the same address registers it twice. The single destructor call below
    // must remove both entries, or the next StaticExec would reach a destroyed object.
    FWordHandler* Handler = new (Storage) FWordHandler("Twice", Log);
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"RegExecTest", Device));
    Handler->~FWordHandler();
    EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"RegExecTest", Device));
    EXPECT_EQ(Log, std::vector<std::string>{"Twice"});
}

TEST(RegisteredExecDeathTest, TheInterfaceItselfHandlesNothing) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FSilentDevice Device;
    FExec Interface;
    EXPECT_EXIT(Interface.Exec(nullptr, u"anything", Device), ::testing::ExitedWithCode(3),
                "Pure virtual not implemented \\(FExec::Exec\\)");
}

bool GFunctionHandled = false;
bool HandleFunctionCommand(UWorld*, const TCHAR* Cmd, FOutputDevice&) {
    // Stricmp compares the whole string ignoring case, so "regexecfunc" is handled but
    // "RegExecFuncOther" is not.
    GFunctionHandled = FCString::Stricmp(Cmd, u"RegExecFunc") == 0;
    return GFunctionHandled;
}

TEST(RegisteredExecTest, FunctionHandlerForwardsItsResult) {
    FSilentDevice Device;
    {
        FRegisteredExecFunction Handler(&HandleFunctionCommand);
        EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"regexecfunc", Device));
        EXPECT_TRUE(GFunctionHandled);
        EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"RegExecFuncOther", Device));
    }
    // Reset so the check below shows the function is no longer reached once its handler has left
    // scope.
    GFunctionHandled = false;
    EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"RegExecFunc", Device));
    EXPECT_FALSE(GFunctionHandled);
}

} // namespace RegisteredExecTests
