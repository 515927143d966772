// The physics debug commands against a physics scene: PXVIS toggles visualisation parameters in
// table order and keeps the global scale in step; the other commands as far as this process has
// their services.
#include "Physics/PhysCommands.h"

#include "Misc/OutputDevice.h"
#include "PhysicsTestBodies.h"
#include "PxSerialization.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using physx::PxVisualizationParameter;

// Keeps each Serialize call as one line of narrowed chars, so a test can compare a command's whole
// output as a vector.
class FLines : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        std::string Line;
        for (const TCHAR* Cursor = Text; *Cursor; ++Cursor) Line += char(*Cursor);
        Lines.push_back(Line);
    }
    std::vector<std::string> Lines;
};

class PhysCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        Scene = std::make_unique<FPhysScene>();
    }
    // Reads the parameter from the sync scene, where the commands under test set it.
    float Parameter(PxVisualizationParameter::Enum Which) { return Scene->GetPhysicsEngineScene(PST_Sync)->getVisualizationParameter(Which); }
    // Clearing first means Lines holds only this command's output.
    bool Run(const TCHAR* Cmd) {
        Out.Lines.clear();
        return ExecPhysSceneCommands(Cmd, Out, Scene.get());
    }
    std::unique_ptr<FPhysScene> Scene;
    FLines Out;
};

TEST_F(PhysCommandsTest, PxvisTogglesAFlagAndTheScaleFollows) {
    // The result tells whether the command was recognised. A flag's effect is read back from the
    // scene parameters.
    EXPECT_TRUE(Run(u"PXVIS COLLISION"));
    EXPECT_EQ(Parameter(PxVisualizationParameter::eCOLLISION_SHAPES), 1.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eSCALE), 20.0f);
    EXPECT_EQ(Out.Lines, std::vector<std::string>{"Flag set."});
    // The lower-case form still matches, and it toggles the flag back off. With no flag left on,
    // the scale drops to 0.
    EXPECT_TRUE(Run(u"pxvis collision"));
    EXPECT_EQ(Parameter(PxVisualizationParameter::eCOLLISION_SHAPES), 0.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eSCALE), 0.0f);
    EXPECT_EQ(Out.Lines, std::vector<std::string>{"Flag un-set."});

    EXPECT_TRUE(Run(u"PXVIS CONTACTERROR"));
    // This flag is set to 100, not 1. PHYSX_CLEAR_ALL then zeroes it along with the scale.
    EXPECT_EQ(Parameter(PxVisualizationParameter::eCONTACT_ERROR), 100.0f);
    EXPECT_TRUE(Run(u"PXVIS PHYSX_CLEAR_ALL"));
    EXPECT_EQ(Parameter(PxVisualizationParameter::eCONTACT_ERROR), 0.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eSCALE), 0.0f);
}

TEST_F(PhysCommandsTest, PxvisMatchesSeveralFlagsOnlyInTableOrder) {
    // With BODYAXES first, only body axes turn on. With WORLDAXES first, both flags toggle: world
    // axes on and body axes back off.
    Run(u"PXVIS BODYAXES WORLDAXES");
    EXPECT_EQ(Parameter(PxVisualizationParameter::eBODY_AXES), 1.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eWORLD_AXES), 0.0f);
    Run(u"PXVIS WORLDAXES BODYAXES");
    EXPECT_EQ(Parameter(PxVisualizationParameter::eWORLD_AXES), 1.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eBODY_AXES), 0.0f);
}

TEST_F(PhysCommandsTest, UnknownFlagsAndCommandsAreReported) {
    Run(u"PXVIS BODYAXES");
    // An unknown name still counts as the PXVIS command, but it leaves the flag set earlier and
    // the scale untouched.
    EXPECT_TRUE(Run(u"PXVIS NOSUCHFLAG"));
    EXPECT_EQ(Out.Lines, std::vector<std::string>{"Unknown PhysX visualization flag specified."});
    EXPECT_EQ(Parameter(PxVisualizationParameter::eBODY_AXES), 1.0f);
    EXPECT_EQ(Parameter(PxVisualizationParameter::eSCALE), 20.0f);
    // The command word must match exactly, so PXVISX is not taken as PXVIS.
    EXPECT_FALSE(Run(u"PXVISX COLLISION"));
    EXPECT_FALSE(Run(u"SOMETHINGELSE"));
    EXPECT_TRUE(ExecPhysSceneCommands(u"PXVIS COLLISION", Out, nullptr)) << "recognised without a physics scene";
    EXPECT_TRUE(Run(u"PVD CONNECT"));
}

TEST_F(PhysCommandsTest, PhysxsharedPrintsTheSharedObjectsByType) {
    EXPECT_TRUE(Run(u"PHYSXSHARED"));
    // With nothing shared there is a header and an overall line with zero counts.
    EXPECT_EQ(Out.Lines, (std::vector<std::string>{"", "Shared Resources:", "", "0          Overall (0)"}));
    physx::PxMaterial* Material = GPhysXSDK->createMaterial(0.5f, 0.5f, 0.1f);
    GetPhysXSharedCollection().add(*Material);
    Run(u"PHYSXSHARED");
    ASSERT_EQ(Out.Lines.size(), 5u);
    EXPECT_NE(Out.Lines[3].find("Overall (1)"), std::string::npos);
    EXPECT_NE(Out.Lines[4].find("PxMaterial (1)"), std::string::npos);
    // Once a material is shared, the leading column of its type line no longer reads 0.
    EXPECT_NE(Out.Lines[4].substr(0, 10), std::string("0         "));
    // The shared collection lives to the end of the process and keeps the material.
}

} // namespace
