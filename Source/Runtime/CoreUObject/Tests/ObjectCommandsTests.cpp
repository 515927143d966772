/*
 * Drives the console object commands (GET, GETALL, GETALLSTATE, SET, SETNOPEC, LISTPROPS) through
 * UObject::ExecObjectCommand and compares the printed lines exactly. UCmdProbe is a reflected
 * class whose properties cover ints, bools, strings, arrays, fixed arrays, object, class and
 * struct members. Each test's SetUp makes a package holding two probes, CmdDoor and CmdWindow. Run
 * sends one command, checks whether it was handled and returns the lines collected by FCmdLines.
 * TearDown undoes the global state that SET can change. A final test checks how property flags are
 * named.
 */
#include "ObjectTestHelpers.h"

#include "Misc/Exec.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectProperty.h"
#include "UObject/PropertyPortText.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

using namespace ObjectTest;

// A small reflected struct, so that a struct-typed property (Hinge) appears in LISTPROPS with the
// struct's name as its type.
struct FCmdProbeHinge {
    int32 Turns = 0;
};
DECLARE_SCRIPT_STRUCT(FCmdProbeHinge)
IMPLEMENT_SCRIPT_STRUCT(FCmdProbeHinge, u"/Script/ObjectTest", SF_NoFlags) { Builder.Property(u"Turns", &FCmdProbeHinge::Turns); }

// Members are named so that the wildcard patterns below match known subsets: bActive and Bounce,
// Game and Frame, Title and Target.
class UCmdProbe : public UObject {
    DECLARE_OBJECT_CLASS(UCmdProbe, UObject)
public:
    // Health is the only property given flags (CPF_Edit and CPF_Net), which is why LISTPROPS
    // prints flag lines only after Health's layout line.
    int32 Health = 100;
    bool bActive = false;
    int32 Bounce = 0;
    int32 Game = 0;
    int32 Frame = 0;
    TArray<FString> Names;
    // A fixed array of three: GET prints only the first element, while GETALL prints every
    // element.
    int32 Slots[3] = {1, 2, 3};
    TArray<int32> Scores;
    FString Title;
    UObject* Target = nullptr;
    UClass* Kind = nullptr;
    FCmdProbeHinge Hinge;
};
// The order of registration here is the order in which LISTPROPS numbers its matches, for example
// Game before Frame and Title before Target.
IMPLEMENT_OBJECT_CLASS(UCmdProbe, u"/Script/ObjectTest", CLF_None) {
    Builder.Property(u"Health", &UCmdProbe::Health, CPF_Edit | CPF_Net);
    Builder.Property(u"bActive", &UCmdProbe::bActive);
    Builder.Property(u"Bounce", &UCmdProbe::Bounce);
    Builder.Property(u"Game", &UCmdProbe::Game);
    Builder.Property(u"Frame", &UCmdProbe::Frame);
    Builder.Property(u"Names", &UCmdProbe::Names);
    Builder.Property(u"Slots", &UCmdProbe::Slots);
    Builder.Property(u"Scores", &UCmdProbe::Scores);
    Builder.Property(u"Title", &UCmdProbe::Title);
    Builder.Property(u"Target", &UCmdProbe::Target);
    Builder.Property(u"Kind", &UCmdProbe::Kind);
    Builder.Property(u"Hinge", &UCmdProbe::Hinge);
}

namespace {

class FCmdLines : public FOutputDevice {
public:
    // Every Serialize call becomes one line; verbosity and category are ignored.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

// Works on a copy of Cmd because MatchCommand advances the cursor it is given. The handler only
// recognises its own word.
bool HandleCmdProbePing(UWorld*, const TCHAR* Cmd, FOutputDevice&) {
    const TCHAR* Cursor = Cmd;
    return FParseHelpers::MatchCommand(Cursor, u"CMDPROBEPING");
}
// A global registration, so ExecObjectCommand also reaches this handler. The CMDPROBEPING case
// relies on it to report a command as handled.
FRegisteredExecFunction GCmdProbePingExec(&HandleCmdProbePing);

class ObjectCommandsTests : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        Pkg = Make(C->Package, nullptr, u"/Game/CmdTest");
        Door = MakeProbe(Pkg, u"CmdDoor");
        Window = MakeProbe(Pkg, u"CmdWindow");
    }
    void TearDown() override {
        // A class-wide SET also changes the default object's Health, so it is reset to 100 for
        // later GET checks. The play-session flag is cleared in case a test failed while it was
        // set.
        UCmdProbe* Defaults = static_cast<UCmdProbe*>(UCmdProbe::StaticClass()->ClassDefaultObject);
        if (Defaults != nullptr) Defaults->Health = 100;
        GIsPlayInEditorWorld = false;
        ObjectTestBase::TearDown();
    }
    UCmdProbe* MakeProbe(UObject* Outer, const TCHAR* Name) {
        // The probe is added to Owned so the fixture keeps track of it.
        UCmdProbe* Probe = NewObject<UCmdProbe>(Outer, UCmdProbe::StaticClass(), FName(Name));
        Owned.Add(Probe);
        return Probe;
    }
    TArray<FString> Run(const TCHAR* Command, bool bExpectHandled = true) {
        FCmdLines Out;
        // The command text is streamed into the failure message, so a wrong handled or unhandled
        // answer names the command.
        EXPECT_EQ(UObject::ExecObjectCommand(Command, Out), bExpectHandled) << ToUtf8ForTest(Command);
        return Out.Lines;
    }
    // Builds the expected line arrays from literals.
    static TArray<FString> Lines(std::initializer_list<const TCHAR*> Texts) {
        TArray<FString> Out;
        for (const TCHAR* Text : Texts) Out.Add(FString(Text));
        return Out;
    }
    UObject* Pkg = nullptr;
    UCmdProbe* Door = nullptr;
    UCmdProbe* Window = nullptr;
};

} // namespace

TEST_F(ObjectCommandsTests, CommandsAreHandledEvenWhenTheyPrintNothingAndOtherTextGoesOn) {
    // Unknown classes, properties and objects still count as handled, but print nothing, except
    // LISTPROPS, which prints exactly one line.
    EXPECT_EQ(Run(u"GET NoSuchCmdClass Health").Num(), 0);
    EXPECT_EQ(Run(u"get CmdProbe NoSuchProperty").Num(), 0);
    EXPECT_EQ(Run(u"SET NoSuchCmdObject Health 3").Num(), 0);
    EXPECT_EQ(Run(u"GETALLSTATE NoSuchCmdClass").Num(), 0);
    EXPECT_TRUE(Run(u"LISTPROPS NoSuchCmdClass *").Num() == 1);
    // A command word must end where the word ends.
    Run(u"GETX CmdProbe Health", false);
    Run(u"CMDPROBEPING", true);
    Run(u"NotAnObjectCommand", false);
}

TEST_F(ObjectCommandsTests, GetPrintsTheDefaultObjectsValue) {
    EXPECT_EQ(Run(u"GET CmdProbe Health"), Lines({u"100"}));
    // Slots prints only its first element, 1.
    EXPECT_EQ(Run(u"GET CmdProbe Slots"), Lines({u"1"}));
    // A class without a default object prints an empty line.
    static UClass* const NoDefaults = MakeClass(C->Class, u"CmdProbeNoDefaults", UCmdProbe::StaticClass());
    ASSERT_EQ(NoDefaults->ClassDefaultObject, nullptr);
    EXPECT_EQ(Run(u"GET CmdProbeNoDefaults Health"), Lines({u""}));
}

// LISTPROPS prints a layout line for each property (four spaces), a flag line for each flag (six
// spaces), and finally numbered matches that are not indented.
TEST_F(ObjectCommandsTests, ListPropsPrintsLayoutsThenTheMatchesOfThePattern) {
    const TArray<FString> All = Run(u"LISTPROPS CmdProbe Kind");
    ASSERT_GE(All.Num(), 3);
    // The offset comes from offsetof on the native class; "1x 4 bytes" is the element count and
    // size of one int32.
    const FString HealthLine = FString::Printf(u"    Prop Health at offset %d; 1x 4 bytes of type IntProperty",
                                               int32(offsetof(UCmdProbe, Health)));
    EXPECT_EQ(All[0], HealthLine);
    EXPECT_EQ(All[1], FString(u"      Flag CPF_Edit"));
    EXPECT_EQ(All[2], FString(u"      Flag CPF_Net"));
    EXPECT_TRUE(All.Contains(FString::Printf(u"    Prop Slots at offset %d; 3x 4 bytes of type IntProperty",
                                             int32(offsetof(UCmdProbe, Slots)))));
    // The class property is listed with its metaclass, here class<Object>.
    EXPECT_EQ(All.Last(), FString(u"0) Kind (class<Object>)"));

    struct FCase {
        const TCHAR* Pattern;
        TArray<FString> Matches;
    };
    // Matching ignores case (GAME). A question mark stands for exactly one character and an
    // asterisk for any run. Object, struct and array properties show Object, the struct name and
    // ArrayProperty as their types.
    const FCase Cases[] = {
        {u"b*", Lines({u"0) bActive (BoolProperty)", u"1) Bounce (IntProperty)"})},
        {u"?ame", Lines({u"0) Game (IntProperty)"})},
        {u"*ame", Lines({u"0) Game (IntProperty)", u"1) Frame (IntProperty)"})},
        {u"GAME", Lines({u"0) Game (IntProperty)"})},
        {u"T*", Lines({u"0) Title (StrProperty)", u"1) Target (Object)"})},
        {u"H?n*", Lines({u"0) Hinge (CmdProbeHinge)"})},
        {u"Sc*", Lines({u"0) Scores (ArrayProperty)"})},
        {u"Gam?", Lines({u"0) Game (IntProperty)"})},
        {u"Nothing*", Lines({u"- No matches"})},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(Case.Pattern));
        const TArray<FString> Out = Run(*FString::Printf(u"LISTPROPS CmdProbe %s", Case.Pattern));
        TArray<FString> Tail;
        // Only lines without a leading blank are matches, so this filter drops the layout and flag
        // lines.
        for (const FString& Line : Out) {
            if (!Line.StartsWith(u" ")) Tail.Add(Line);
        }
        EXPECT_EQ(Tail, Case.Matches);
    }
    // With no pattern at all, nothing matches.
    EXPECT_EQ(Run(u"LISTPROPS CmdProbe"), Lines({u"- No matches"}));
}

TEST_F(ObjectCommandsTests, GetAllListsLiveObjectsWithTheirValues) {
    Door->Health = 40;
    Door->Scores = {5, 6};
    UObject* Other = Make(C->Package, nullptr, u"/Game/CmdOther");
    MakeProbe(Other, u"CmdGate");

    // Each line has the form "index) class path.property = value"; DETAILED adds the detailed info
    // text after the value.
    EXPECT_EQ(Run(u"GETALL CmdProbe Health NAME=CmdDoor"), Lines({u"0) CmdProbe /Game/CmdTest.CmdDoor.Health = 40"}));
    EXPECT_EQ(Run(u"GETALL CmdProbe Health DETAILED NAME=CmdDoor"),
              Lines({u"0) CmdProbe /Game/CmdTest.CmdDoor.Health = 40 No_Detailed_Info_Specified"}));
    // Array values print a header line and then one tab-indented "index: value" line per element.
    EXPECT_EQ(Run(u"GETALL CmdProbe Slots NAME=CmdDoor"),
              Lines({u"0) CmdProbe /Game/CmdTest.CmdDoor.Slots =", u"\t0: 1", u"\t1: 2", u"\t2: 3"}));
    EXPECT_EQ(Run(u"GETALL CmdProbe Scores DETAILED NAME=CmdDoor"),
              Lines({u"0) CmdProbe /Game/CmdTest.CmdDoor.Scores =", u"\t0: 5 No_Detailed_Info_Specified",
                     u"\t1: 6 No_Detailed_Info_Specified"}));

    // Inside an outer, in any order, numbered from 0.
    TArray<FString> InPackage = Run(u"GETALL CmdProbe x OUTER=/Game/CmdTest");
    // CmdGate lives in another package, so only Door and Window are listed.
    ASSERT_EQ(InPackage.Num(), 2);
    EXPECT_TRUE(InPackage[0].StartsWith(u"0) ") && InPackage[1].StartsWith(u"1) "));
    // Mid(3) strips the "0) " or "1) " prefix, and sorting removes the dependence on listing
    // order.
    TArray<FString> Listed = {InPackage[0].Mid(3), InPackage[1].Mid(3)};
    Listed.Sort();
    EXPECT_EQ(Listed, Lines({u"CmdProbe /Game/CmdTest.CmdDoor", u"CmdProbe /Game/CmdTest.CmdWindow"}));
    // An outer that cannot be found prints nothing at all.
    EXPECT_EQ(Run(u"GETALL CmdProbe Health OUTER=/Game/NoSuchCmdPackage").Num(), 0);

    // Pending kill and default objects only when asked for.
    Window->MarkPendingKill();
    // Pending-kill objects are skipped unless SHOWPENDINGKILLS is given.
    EXPECT_EQ(Run(u"GETALL CmdProbe x OUTER=/Game/CmdTest"), Lines({u"0) CmdProbe /Game/CmdTest.CmdDoor"}));
    EXPECT_EQ(Run(u"GETALL CmdProbe x SHOWPENDINGKILLS OUTER=/Game/CmdTest").Num(), 2);
    // Default objects are skipped unless SHOWDEFAULTS is given.
    EXPECT_EQ(Run(u"GETALL CmdProbe Health NAME=Default__CmdProbe").Num(), 0);
    EXPECT_EQ(Run(u"GETALL CmdProbe Health SHOWDEFAULTS NAME=Default__CmdProbe"),
              Lines({u"0) CmdProbe /Script/ObjectTest.Default__CmdProbe.Health = 100"}));
}

// Window is pending kill, so it may appear only when SHOWPENDINGKILLS is passed, and that adds
// exactly one line.
TEST_F(ObjectCommandsTests, GetAllStateListsInstancesButNotDefaults) {
    Window->MarkPendingKill();
    const TArray<FString> Out = Run(u"GETALLSTATE CmdProbe");
    bool bDoor = false;
    for (const FString& Line : Out) {
        EXPECT_FALSE(Line.Contains(u"Default__")) << ToUtf8ForTest(*Line);
        EXPECT_FALSE(Line.Contains(u"CmdWindow")) << ToUtf8ForTest(*Line);
        // EndsWith is used because the line's leading number depends on listing order.
        bDoor |= Line.EndsWith(u") CmdProbe /Game/CmdTest.CmdDoor");
    }
    EXPECT_TRUE(bDoor);
    EXPECT_EQ(Run(u"GETALLSTATE CmdProbe SHOWPENDINGKILLS").Num(), Out.Num() + 1);
}

TEST_F(ObjectCommandsTests, SetChangesOneObjectOrEveryObjectOfAClass) {
    // SET on an object name changes only that object and prints nothing.
    EXPECT_EQ(Run(u"SET CmdDoor Health 55").Num(), 0);
    EXPECT_EQ(Door->Health, 55);
    EXPECT_EQ(Window->Health, 100);
    // Without delimiting the rest of the line is the value, blanks included.
    Run(u"SETNOPEC CmdDoor Title   Two words");
    EXPECT_EQ(Door->Title, FString(u"Two words"));
    // An unknown property is still a handled command.
    Run(u"SET CmdDoor NoSuchProperty 1");

    Window->MarkPendingKill();
    // SET on a class name changes every instance that is not pending kill, and also the default
    // object.
    Run(u"SET CmdProbe Health 7");
    EXPECT_EQ(Door->Health, 7);
    EXPECT_EQ(Window->Health, 100);
    EXPECT_EQ(static_cast<UCmdProbe*>(UCmdProbe::StaticClass()->ClassDefaultObject)->Health, 7);
    // Window is restored so that it takes part in the play-session part of the test.
    Window->ClearFlags(RF_PendingKill);

    // During a play session only objects of play-session packages change.
    UObject* PlayPackage = Make(C->Package, nullptr, u"/Game/CmdPlay");
    static_cast<UPackage*>(PlayPackage)->SetPackageFlags(0x100000);
    UCmdProbe* Player = MakeProbe(PlayPackage, u"CmdPlayer");
    GIsPlayInEditorWorld = true;
    Run(u"SET CmdProbe Health 9");
    // The play flag is cleared right after the command, before any expectation can fail. TearDown
    // clears it as well.
    GIsPlayInEditorWorld = false;
    EXPECT_EQ(Player->Health, 9);
    EXPECT_EQ(Door->Health, 7);
}

// Names come lowest bit first. A set bit without a name comes back as 16 hex digits, and
// CPF_SubclassWrapper adds no entry, so these five flags yield four names.
TEST(ObjectCommandsFlagNames, SetBitsByNameOrHexLowestFirst) {
    const uint64 Flags = CPF_Edit | CPF_Net | 0x1000ull | CPF_PersistentInstance | CPF_SubclassWrapper;
    const TArray<const TCHAR*> Names = GetPropertyFlagNames(Flags);
    ASSERT_EQ(Names.Num(), 4);
    EXPECT_EQ(FString(Names[0]), FString(u"CPF_Edit"));
    EXPECT_EQ(FString(Names[1]), FString(u"CPF_Net"));
    EXPECT_EQ(FString(Names[2]), FString(u"0x0000000000001000"));
    EXPECT_EQ(FString(Names[3]), FString(u"CPF_PersistentInstance"));
    EXPECT_EQ(GetPropertyFlagNames(0).Num(), 0);
    // With every bit set, 50 entries come back.
    EXPECT_EQ(GetPropertyFlagNames(~0ull).Num(), 50);
}
