// The engine object's default objects and classes, resolved from their configured paths.
#include "EngineTestFixture.h"

#include "Engine/EngineDefaultObjects.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Physics/PhysicalMaterial.h"
#include "World/WorldSettings.h"

#include <string>
#include <vector>

namespace {

// Log device that registers itself on construction and removes itself on destruction. It narrows
// each message to a std::string, writing '?' for any character at or above 128, and keeps every
// line.
class FDefaultObjectLog : public FOutputDevice {
public:
    FDefaultObjectLog() { FLogRedirector::Get().AddDevice(this); }
    ~FDefaultObjectLog() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        std::string Line;
        for (const TCHAR* Cursor = Text; *Cursor; ++Cursor) Line += char(*Cursor < 128 ? *Cursor : u'?');
        Lines.push_back(Line);
    }
    // True only when a single line contains both substrings.
    bool Mentions(const std::string& A, const std::string& B) const {
        for (const std::string& Line : Lines) {
            if (Line.find(A) != std::string::npos && Line.find(B) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> Lines;
};

} // namespace

using FEngineDefaultObjectsTest = FEngineTest;

TEST_F(FEngineDefaultObjectsTest, AMissingDefaultObjectIsReportedByKeyAndPathAndLeftNull) {
    // Both configured paths name nothing that exists. Flush is called before checking, so queued
    // log lines reach the device; each failure is logged with both its path and its key.
    Engine->DefaultPhysMaterialName = u"/Engine/Nowhere/Ground.Ground";
    Engine->WorldSettingsClassName = u"/Script/Engine.NoSuchSettings";
    FDefaultObjectLog Log;
    Engine->ResolveDefaultObjects();
    FLogRedirector::Get().Flush();
    EXPECT_EQ(Engine->DefaultPhysMaterial, nullptr);
    EXPECT_EQ(Engine->WorldSettingsClass, nullptr);
    EXPECT_TRUE(Log.Mentions("/Engine/Nowhere/Ground.Ground", "DefaultPhysMaterialName"));
    EXPECT_TRUE(Log.Mentions("/Script/Engine.NoSuchSettings", "WorldSettingsClassName"));
}

TEST_F(FEngineDefaultObjectsTest, ClassesAreKeptOnlyWhenTheyDeriveFromTheirBase) {
    Engine->WorldSettingsClassName = u"/Script/Engine.WorldSettings";
    Engine->LocalPlayerClassName = u"/Script/Engine.LocalPlayer";
    // A class already set is kept when it fits, replaced by the configured one when it does not.
    Engine->LocalPlayerClass = ULocalPlayer::StaticClass();
    Engine->WorldSettingsClass = ULocalPlayer::StaticClass();
    Engine->ResolveDefaultObjects();
    EXPECT_EQ(Engine->WorldSettingsClass, AWorldSettings::StaticClass());
    EXPECT_EQ(Engine->LocalPlayerClass, ULocalPlayer::StaticClass());

    // A configured class of the wrong base is not taken.
    Engine->WorldSettingsClass = nullptr;
    Engine->WorldSettingsClassName = u"/Script/Engine.LocalPlayer";
    Engine->ResolveDefaultObjects();
    EXPECT_EQ(Engine->WorldSettingsClass, nullptr);
}

TEST_F(FEngineDefaultObjectsTest, ADefaultObjectAlreadyHeldIsNotLoadedAgain) {
    UPhysicalMaterial* Held = EngineTest::MakeObject<UPhysicalMaterial>();
    // A material is already held while the configured path names nothing. Resolving keeps the held
    // object and logs no failure for that key.
    Engine->DefaultPhysMaterial = Held;
    Engine->DefaultPhysMaterialName = u"/Engine/Nowhere/Ground.Ground";
    FDefaultObjectLog Log;
    Engine->ResolveDefaultObjects();
    FLogRedirector::Get().Flush();
    EXPECT_EQ(Engine->DefaultPhysMaterial, Held);
    EXPECT_FALSE(Log.Mentions("/Engine/Nowhere", "DefaultPhysMaterialName"));
    Held->RemoveFromRoot();
}
