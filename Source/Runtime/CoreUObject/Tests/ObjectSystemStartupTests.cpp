// Start-up of the object system (transient package, command-line hooks) and the construction
// rules that only hold inside object constructors.
#include "ObjectCopyTestHelpers.h"

#include "Misc/RedirectCollector.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/ObjectSystemStartup.h"

#include "Misc/CommandLine.h"
#include "Misc/CoreDelegates.h"
#include "Misc/StringAssetReference.h"
#include "Modules/ModuleManager.h"
#include "Serialization/MemoryWriter.h"

#include <cstdlib>
#include <cstring>

// Its constructor does whatever the test asked for (only while a test has set the request).
class UStartupProbe : public UObject {
    DECLARE_OBJECT_CLASS(UStartupProbe, UObject)
public:
    // The request the next constructor acts on; MakeProbe sets it only around a single
    // construction.
    enum ERequest { None, OwnSubobject, OthersSubobject, UnnamedRedirector };
    static inline ERequest Request = None;
    static inline UObject* OtherObject = nullptr;
    UStartupProbe(const FObjectInitializer& Initializer) : Super(Initializer) {
        // The class default object ignores any pending request.
        if (HasAnyFlags(RF_ClassDefaultObject)) return;
        switch (Request) {
        case OwnSubobject:
            Made = CreateDefaultSubobject<UCopyTestNode>(FName(u"Made"));
            break;
        case OthersSubobject:
            // Creates a default subobject on a different object during this constructor, which the
            // tests expect to be fatal.
            Made = OtherObject->CreateDefaultSubobject<UCopyTestNode>(FName(u"Stolen"));
            break;
        case UnnamedRedirector:
            // An empty name inside a constructor is expected to be fatal.
            Made = NewObjectRedirector(this, FName(), RF_NoFlags);
            break;
        case None:
            break;
        }
    }
    // Counts the calls, so the fatal-error test can check that there was exactly one.
    void ShutdownAfterFatalError() override { ++ShutdownCalls; }
    UObject* Made = nullptr;
    int32 ShutdownCalls = 0;
};
IMPLEMENT_OBJECT_CLASS(UStartupProbe, u"/Script/ObjectTest", CLF_None) {}

namespace ObjectSystemStartupTest {

// Reads stored bytes as a loading object archive does.
class FStartupPathReader : public FArchiveUObject {
public:
    // Holds a reference to the caller's bytes, which must outlive the reader; bLoading makes it a
    // loading archive.
    explicit FStartupPathReader(const TArray<uint8>& InBytes) : Bytes(InBytes) { bLoading = true; }
    void Serialize(void* Data, int64 Num) override {
        if (Num <= 0) return;
        // A read past the end sets the error state and copies nothing.
        if (Position + Num > Bytes.Num()) {
            SetError();
            return;
        }
        std::memcpy(Data, Bytes.GetData() + Position, size_t(Num));
        Position += Num;
    }
    int64 Tell() override { return Position; }
    int64 TotalSize() override { return Bytes.Num(); }

private:
    const TArray<uint8>& Bytes;
    int64 Position = 0;
};

class ObjectSystemStartup : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    void TearDown() override {
        // Clears the statics, so probes made by later tests are constructed with no request.
        UStartupProbe::Request = UStartupProbe::None;
        UStartupProbe::OtherObject = nullptr;
        ObjectCopyTestBase::TearDown();
    }
    UStartupProbe* MakeProbe(UStartupProbe::ERequest Request, const TCHAR* Name) {
        UStartupProbe::Request = Request;
        UStartupProbe* Probe = New<UStartupProbe>(Root, Name);
        UStartupProbe::Request = UStartupProbe::None;
        return Probe;
    }
};

TEST_F(ObjectSystemStartup, TheTransientPackageIsARootedTopLevelPackage) {
    UPackage* Transient = GetTransientPackageObject();
    ASSERT_NE(Transient, nullptr);
    EXPECT_TRUE(Transient->GetPathString().Equals(u"/Engine/Transient"));
    EXPECT_EQ(Transient->GetOuter(), nullptr);
    EXPECT_TRUE(Transient->IsRooted());
    EXPECT_TRUE(Transient->IsA(UPackage::StaticClass()));
}

TEST_F(ObjectSystemStartup, DefaultSubobjectsAreMadeInsideTheOwnersConstructor) {
    UStartupProbe* Probe = MakeProbe(UStartupProbe::OwnSubobject, u"Builder");
    ASSERT_NE(Probe->Made, nullptr);
    EXPECT_EQ(Probe->Made->GetOuter(), static_cast<UObject*>(Probe));
    EXPECT_EQ(Probe->Made->GetFName(), FName(u"Made"));
    EXPECT_TRUE(Probe->Made->IsA(UCopyTestNode::StaticClass()));
}

TEST_F(ObjectSystemStartup, DefaultSubobjectRulesAreFatal) {
    UCopyTestNode* Outside = New<UCopyTestNode>(Root, u"Outside");
    EXPECT_DEATH(Outside->CreateDefaultSubobject<UCopyTestNode>(FName(u"Late")),
                 "CreateDefultSubobject can only be used inside of UObject constructors\\. UObject constructing "
                 "subobjects cannot be created using new or placement new operator\\.");
    UStartupProbe::OtherObject = Outside;
    // The death statement runs in a child process, so the request set inside MakeProbe there never
    // reaches this process.
    EXPECT_DEATH(MakeProbe(UStartupProbe::OthersSubobject, u"Thief"), "Using incorrect object initializer\\.");
    EXPECT_DEATH(MakeProbe(UStartupProbe::UnnamedRedirector, u"Unnamed"),
                 "NewObject with empty name can't be used to create default subobjects \\(inside of UObject derived "
                 "class constructor\\) as it produces inconsistent object names\\. Use "
                 "ObjectInitializer\\.CreateDefaultSuobject<> instead\\.");
}

TEST_F(ObjectSystemStartup, AFatalErrorShutsLiveObjectsDownOnce) {
    UStartupProbe* Probe = MakeProbe(UStartupProbe::None, u"Survivor");
    // The shutdown event is broadcast twice, and the child exits with 0 only if the probe saw
    // exactly one shutdown call.
    EXPECT_EXIT(
        {
            FCoreDelegates::OnShutdownAfterError.Broadcast();
            FCoreDelegates::OnShutdownAfterError.Broadcast();
            std::exit(Probe->ShutdownCalls == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ObjectSystemStartup, TheModuleManagerAsksTheObjectSystemForPackages) {
    FModuleManager& Manager = FModuleManager::Get();
    // The delegate is bound during start-up; it answers true for the loaded root package and false
    // for an unknown name.
    ASSERT_TRUE(Manager.IsPackageLoaded.IsBound());
    EXPECT_TRUE(Manager.IsPackageLoaded.Execute(Root->GetFName()));
    EXPECT_FALSE(Manager.IsPackageLoaded.Execute(FName(u"/Game/NeverMade")));
    // A non-package object of that name is not a package.
    New<UCopyTestNode>(Root, u"NotAPackage");
    // The name exists but belongs to a non-package object, so it does not count as a loaded
    // package.
    EXPECT_FALSE(Manager.IsPackageLoaded.Execute(FName(u"NotAPackage")));
}

TEST_F(ObjectSystemStartup, CollectionVerificationFollowsItsSwitches) {
    struct FCase {
        const TCHAR* CommandLine;
        bool bVerify;
    } Cases[] = {{u"-game", true}, {u"-NOVERIFYGC", false}, {u"/noverifygc -log", false}, {u"-NOVERIFYGCX", true},
                 {u"-VERIFYGC", true}};
    for (const FCase& Case : Cases) {
        // Each case runs in its own child process, because the command line and the start-up state
        // are process-wide.
        EXPECT_EXIT(
            {
                GShouldVerifyGCAssumptions = true;
                FCommandLine::Set(Case.CommandLine);
                StaticObjectSystemInit();
                std::exit(GShouldVerifyGCAssumptions == Case.bVerify ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << ObjectCopyTestText(Case.CommandLine);
    }
}

TEST_F(ObjectSystemStartup, TheModuleIsRegisteredUnderItsName) {
    // Loading the module happens in a child process, so the test process keeps its own module
    // state.
    EXPECT_EXIT(std::exit(FModuleManager::Get().LoadModule(FName(u"CoreUObject")).IsValid() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ObjectSystemStartup, RedirectorsAreMadeOfTheRedirectorClass) {
    UObject* Redirector = NewObjectRedirector(Root, FName(u"OldName"), RF_Public);
    ASSERT_NE(Redirector, nullptr);
    EXPECT_TRUE(Redirector->IsA(UObjectRedirector::StaticClass()));
    EXPECT_EQ(Redirector->GetOuter(), Root);
}

// Each case runs in a child process: the hooks stay on for the rest of the process once enabled.
TEST_F(ObjectSystemStartup, TheCommandLineEnablesTheSoftReferenceHooks) {
    struct FCase {
        const TCHAR* CommandLine;
        bool bHooks;
        bool bRecordsRedirectors;
    } Cases[] = {{u"-run=cook", true, false},
                 {u"Game -CookCommandlet", true, false},
                 {u"-fixupredirects", true, true},
                 {u"-game -windowed", false, false}};
    for (const FCase& Case : Cases) {
        // Failures counts each mismatch, and the exit code must be 0. The followed-redirector
        // event is broadcast twice, yet at most one redirection is expected. Path resolution
        // through the redirection, and the recording of read asset paths, must match whether the
        // hooks are on. Reading the stored path back must give the written path in every case.
        EXPECT_EXIT(
            {
                EnableObjectSystemCommandLineHooks(Case.CommandLine);
                int32 Failures = GRedirectCollector.AreSoftReferenceHooksEnabled() != Case.bHooks;
                UObjectRedirector* Redirector = static_cast<UObjectRedirector*>(
                    NewObjectRedirector(GetTransientPackageObject(), FName(u"StartupFollowed"), RF_NoFlags));
                FLinkerLoad::RedirectorFollowedEvent.Broadcast(FString(u"Referencer.uasset"), Redirector);
                FLinkerLoad::RedirectorFollowedEvent.Broadcast(FString(u"Referencer.uasset"), Redirector);
                Failures += GRedirectCollector.GetRedirections().Num() != (Case.bRecordsRedirectors ? 1 : 0);
                // With the hooks, asset paths resolve through the recorded redirections and
                // loaded asset references are recorded.
                UObject* Target = GetTransientPackageObject();
                GRedirectCollector.AddAssetPathRedirection(FString(u"/Game/Gone.Gone"), Target->GetPathString());
                const bool bResolved = FStringAssetReference(FString(u"/Game/Gone.Gone")).ResolveObject() == Target;
                Failures += bResolved != Case.bHooks;
                TArray<uint8> Stored;
                FMemoryWriter Writer(Stored);
                FString Path(u"/Game/Props/Lamp.Lamp");
                Writer << Path;
                FStartupPathReader Reader(Stored);
                FStringAssetReference Read;
                Reader.SerializeStringAssetReference(Read);
                Failures += Read.ToString() != Path;
                Failures += GRedirectCollector.GetSerializedStringAssetReferences().Contains(Path) != Case.bHooks;
                std::exit(Failures);
            },
            ::testing::ExitedWithCode(0), "")
            << ObjectCopyTestText(Case.CommandLine);
    }
}

} // namespace ObjectSystemStartupTest
