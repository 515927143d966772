#include "ReflectionTestHelpers.h"

#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/StrProperty.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ReflectionTest;

namespace ObjectConfigTest {

// The native layout behind every configurable test class; each reflected class describes some
// of these members.
class UConfigProbe : public UObject {
public:
    using UObject::UObject;
    void AfterConfigReload(UProperty* PropertyThatWasLoaded) override {
        ++Reloads;
        LastReloaded = PropertyThatWasLoaded;
    }
    int32 Speed = 0;
    FString Title;
    TArray<FString> Items;
    int32 Slots[3] = {7, 7, 7};
    int32 Secret = 0;
    int32 Unsaved = 0;
    int32 Extra = 0;
    int32 Shared = 0;
    int32 Reloads = 0;
    UProperty* LastReloaded = nullptr;
};

// The constructor function of the test classes: every one of them is a UConfigProbe natively.
void ConstructConfigProbe(const FObjectInitializer& Initializer) { new (Initializer.GetObj()) UConfigProbe(Initializer); }

template <typename MemberType>
int32 OffsetOf(MemberType UConfigProbe::*Member) {
    alignas(UConfigProbe) static unsigned char Storage[sizeof(UConfigProbe)];
    const UConfigProbe* Probe = reinterpret_cast<const UConfigProbe*>(Storage);
    return int32(reinterpret_cast<const unsigned char*>(&(Probe->*Member)) - Storage);
}

// ConfigProbe (config): Speed, Title, Items, Slots[3], Secret (editor only), Unsaved (not
// config), Shared (global config). ConfigProbeChild derives from it and adds Extra.
// ConfigProbeSolo (per-object config): Speed, Title.
struct FProbeClasses {
    UClass* Parent;
    UClass* Child;
    UClass* Solo;
    UProperty* ParentSpeed;
    UProperty* ParentTitle;
};

template <typename T>
T* NewConfigProperty(UClass* Kind, UField* Owner, const TCHAR* Name, int32 Offset, uint64 Flags = CPF_Config) {
    return new T(EC_CppProperty, Kind, FName(Name), Owner, Offset, Flags);
}

inline const FProbeClasses& ProbeClasses() {
    static FProbeClasses P = [] {
        const ObjectTest::FClasses& C = ObjectTest::Classes();
        const FPropertyClasses& K = PropertyClasses();
        FProbeClasses R;
        // Properties are added in reverse, as their owners list the newest first.
        R.Parent = ObjectTest::MakeClass(C.Class, u"ConfigProbe", C.Object);
        R.Parent->ClassConstructorFn = &ConstructConfigProbe;
        R.Parent->StructSize = int32(sizeof(UConfigProbe));
        R.Parent->StructAlignment = int32(alignof(UConfigProbe));
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Parent, u"SharedSetting", OffsetOf(&UConfigProbe::Shared),
                                        CPF_Config | CPF_GlobalConfig);
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Parent, u"Unsaved", OffsetOf(&UConfigProbe::Unsaved), CPF_None);
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Parent, u"Secret", OffsetOf(&UConfigProbe::Secret),
                                        CPF_Config | CPF_EditorOnly);
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Parent, u"Slots", OffsetOf(&UConfigProbe::Slots))->ArrayDim = 3;
        UArrayProperty* Items = NewConfigProperty<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, R.Parent, u"Items",
                                                                  OffsetOf(&UConfigProbe::Items));
        NewConfigProperty<UStrProperty>(K.StrProperty, Items, u"Inner", 0, CPF_None);
        R.ParentTitle = NewConfigProperty<UStrProperty>(K.StrProperty, R.Parent, u"Title", OffsetOf(&UConfigProbe::Title));
        R.ParentSpeed = NewConfigProperty<UIntProperty>(K.IntProperty, R.Parent, u"Speed", OffsetOf(&UConfigProbe::Speed));
        R.Parent->ClassFlags = CLF_Config;
        R.Parent->ConfigName = FName(u"Engine");
        R.Parent->LinkProperties(false);

        R.Child = ObjectTest::MakeClass(C.Class, u"ConfigProbeChild", R.Parent);
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Child, u"Extra", OffsetOf(&UConfigProbe::Extra));
        R.Child->ClassFlags = CLF_Config;
        R.Child->ConfigName = FName(u"Engine");
        R.Child->LinkProperties(false);

        R.Solo = ObjectTest::MakeClass(C.Class, u"ConfigProbeSolo", C.Object);
        R.Solo->ClassConstructorFn = &ConstructConfigProbe;
        R.Solo->StructSize = int32(sizeof(UConfigProbe));
        R.Solo->StructAlignment = int32(alignof(UConfigProbe));
        NewConfigProperty<UStrProperty>(K.StrProperty, R.Solo, u"Title", OffsetOf(&UConfigProbe::Title));
        NewConfigProperty<UIntProperty>(K.IntProperty, R.Solo, u"Speed", OffsetOf(&UConfigProbe::Speed));
        R.Solo->ClassFlags = CLF_Config | CLF_PerObjectConfig;
        R.Solo->ConfigName = FName(u"Engine");
        R.Solo->LinkProperties(false);
        return R;
    }();
    return P;
}

inline std::string ToUtf8(const FString& Text) {
    std::string Out;
    for (const TCHAR Char : Text) Out += char(Char);
    return Out;
}

// Each test gets its own configuration cache as GConfig and a temporary folder whose
// "Engine.ini" stands in for the engine configuration file.
class ObjectConfigTest : public ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        P = &ProbeClasses();
        char Template[] = "/tmp/fw-objconfig-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Dir = Template;
        if (!FCommandLine::IsInitialized()) FCommandLine::Set(u"");
        PreviousConfig = GConfig;
        PreviousEngineIni = GEngineIniFile;
        Cache = std::make_unique<FConfigCacheIni>(EConfigCacheKind::OnDisk);
        GConfig = Cache.get();
        GEngineIniFile = File(u"Engine.ini");
        // Default objects made now load nothing (no file yet), so every object of a test starts
        // from the native defaults.
        P->Child->EnsureDefaultObject();
        P->Solo->EnsureDefaultObject();
    }
    void TearDown() override {
        ReflectionTestBase::TearDown();
        for (UClass* Class : {P->Child, P->Parent, P->Solo}) {
            delete Class->ClassDefaultObject;
            Class->ClassDefaultObject = nullptr;
            Class->ClassFlags &= ~uint32(CLF_ConfigDoNotCheckDefaults);
        }
        GConfig = PreviousConfig;
        GEngineIniFile = PreviousEngineIni;
        Cache.reset();
        std::system(("rm -rf '" + Dir + "'").c_str());
    }
    FString File(const TCHAR* Name) const { return FString(Dir.c_str()) + u"/" + Name; }
    // Writes Text with "{P}", "{C}" and "{S}" standing for the sections of ConfigProbe,
    // ConfigProbeChild and ConfigProbeSolo (the path names of the classes).
    void WriteFile(const FString& Path, std::string Text) {
        const std::pair<const char*, UClass*> Marks[] = {{"{P}", P->Parent}, {"{C}", P->Child}, {"{S}", P->Solo}};
        for (const auto& [Mark, Class] : Marks) {
            for (size_t At; (At = Text.find(Mark)) != std::string::npos;) Text.replace(At, 3, ToUtf8(Class->GetPathString()));
        }
        std::ofstream(ToUtf8(Path), std::ios::binary | std::ios::trunc) << Text;
    }
    std::string ReadFile(const FString& Path) {
        std::ifstream Stream(ToUtf8(Path), std::ios::binary);
        std::ostringstream Out;
        Out << Stream.rdbuf();
        // Ini files end their lines with "\r\n"; the checks look at "\n" only.
        std::string Text = Out.str();
        std::erase(Text, '\r');
        return Text;
    }
    // A fresh cache, so the next load reads the disk again.
    void ForgetCachedFiles() {
        Cache = std::make_unique<FConfigCacheIni>(EConfigCacheKind::OnDisk);
        GConfig = Cache.get();
    }
    UConfigProbe* NewProbe(UClass* Class, const TCHAR* Name) {
        UConfigProbe* Probe = static_cast<UConfigProbe*>(NewObject<UObject>(Pkg, Class, FName(Name)));
        Owned.Add(Probe);
        return Probe;
    }
    static UConfigProbe* DefaultsOf(UClass* Class) { return static_cast<UConfigProbe*>(Class->EnsureDefaultObject()); }
    static TArray<FString> Values(FConfigCacheIni& Config, const FString& FileName, const TCHAR* Section, const TCHAR* Key) {
        TArray<FString> Out;
        if (FConfigSection* Found = Config.FindSection(Section, false, true, FileName)) Found->MultiFind(FName(Key), Out, true);
        return Out;
    }

    const FProbeClasses* P = nullptr;
    std::string Dir;
    std::unique_ptr<FConfigCacheIni> Cache;
    FConfigCacheIni* PreviousConfig = nullptr;
    FString PreviousEngineIni;
};

} // namespace ObjectConfigTest

using namespace ObjectConfigTest;

TEST_F(ObjectConfigTest, LoadReadsTheClassSection) {
    WriteFile(File(u"Engine.ini"), "[{P}]\n"
                                   "Speed=5\nTitle=Hello World\nSlots[0]=1\nSlots[2]=3\n"
                                   "Items=A\nItems=B\nItems=C\nSecret=9\nUnsaved=9\n"
                                   "[Other]\nSpeed=77\n");
    UConfigProbe* Probe = NewProbe(P->Parent, u"Loaded");
    Probe->Items = {u"Old"};
    Probe->LoadConfig();
    EXPECT_EQ(Probe->Speed, 5);
    EXPECT_EQ(Probe->Title, FString(u"Hello World"));
    EXPECT_EQ(Probe->Items, (TArray<FString>{u"A", u"B", u"C"}));
    EXPECT_EQ(Probe->Slots[0], 1);
    EXPECT_EQ(Probe->Slots[1], 7);  // no key: kept
    EXPECT_EQ(Probe->Slots[2], 3);
    EXPECT_EQ(Probe->Secret, 0);    // editor-only values never load
    EXPECT_EQ(Probe->Unsaved, 0);   // not a config property
    EXPECT_EQ(Probe->Reloads, 0);

    // One property only, and the notification with it.
    UConfigProbe* Single = NewProbe(P->Parent, u"Single");
    Single->LoadConfig(nullptr, nullptr, ELoadConfigFlags::NotifyAfterLoad, P->ParentSpeed);
    EXPECT_EQ(Single->Speed, 5);
    EXPECT_TRUE(Single->Title.IsEmpty());
    EXPECT_EQ(Single->Reloads, 1);
    EXPECT_EQ(Single->LastReloaded, P->ParentSpeed);

    // A missing file leaves everything as it was.
    UConfigProbe* Untouched = NewProbe(P->Parent, u"Untouched");
    Untouched->LoadConfig(nullptr, *File(u"Missing.ini"));
    EXPECT_EQ(Untouched->Speed, 0);
    EXPECT_EQ(Untouched->Slots[0], 7);
}

TEST_F(ObjectConfigTest, ArraysReadTheIndexedForm) {
    struct FCase {
        const char* Lines;
        TArray<FString> Before;
        TArray<FString> After;
    };
    const FCase Cases[] = {
        {"Items[0]=X\nItems[1]=Y\n", {}, {u"X", u"Y"}},
        {"Items[0]=X\n", {u"P", u"Q", u"R"}, {u"X", u"Q", u"R"}},
        {"Items[2]=Z\n", {u"P"}, {u"P"}},  // element 1 has no key and lies past the end: stop
        {"Speed=1\n", {u"P"}, {u"P"}},
    };
    int32 Number = 0;
    for (const FCase& Case : Cases) {
        const FString Path = File(*FString::Printf(u"Indexed%d.ini", Number++));
        WriteFile(Path, std::string("[{P}]\n") + Case.Lines);
        UConfigProbe* Probe = NewProbe(P->Parent, *FString::Printf(u"Indexed%d", Number));
        Probe->Items = Case.Before;
        Probe->LoadConfig(nullptr, *Path);
        EXPECT_EQ(Probe->Items, Case.After) << Case.Lines;
    }
    // No section at all: the array stays.
    UConfigProbe* Probe = NewProbe(P->Parent, u"NoSection");
    Probe->Items = {u"Kept"};
    WriteFile(File(u"Empty.ini"), "[Other]\nItems=No\n");
    Probe->LoadConfig(nullptr, *File(u"Empty.ini"));
    EXPECT_EQ(Probe->Items, TArray<FString>{u"Kept"});
}

TEST_F(ObjectConfigTest, SavedValuesLoadBackFromTheFile) {
    UConfigProbe* Saved = NewProbe(P->Parent, u"Saved");
    Saved->Speed = 12;
    Saved->Title = u"Two words";
    Saved->Items = {u"A", u"B"};
    Saved->Slots[1] = 4;
    Saved->Secret = 3;
    Saved->Unsaved = 8;
    const FString Path = File(u"Saved.ini");
    Saved->SaveConfigProperties(CPF_Config, *Path);

    // Written through to disk: one key per fixed-size element, the array under its plain name.
    const std::string Text = ReadFile(Path);
    for (const char* Line : {"Speed=12", "Slots[0]=7", "Slots[1]=4", "Slots[2]=7", "Items=A", "Items=B", "Secret=3"}) {
        EXPECT_NE(Text.find(std::string(Line) + "\n"), std::string::npos) << Line << "\n" << Text;
    }
    EXPECT_EQ(Text.find("Unsaved"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("+Items"), std::string::npos) << Text;

    ForgetCachedFiles();
    // Saving through the global cache also updated the class default object, which a new object
    // starts from: clear the values to see them come from the file.
    EXPECT_EQ(DefaultsOf(P->Parent)->Speed, 12);
    UConfigProbe* Loaded = NewProbe(P->Parent, u"LoadedBack");
    Loaded->Speed = 0;
    Loaded->Title.Empty();
    Loaded->Items.Empty();
    Loaded->Slots[1] = 0;
    Loaded->Secret = 0;
    Loaded->LoadConfig(nullptr, *Path);
    EXPECT_EQ(Loaded->Speed, 12);
    EXPECT_EQ(Loaded->Title, FString(u"Two words"));
    EXPECT_EQ(Loaded->Items, (TArray<FString>{u"A", u"B"}));
    EXPECT_EQ(Loaded->Slots[1], 4);
    EXPECT_EQ(Loaded->Secret, 0);

    // Saving again replaces the array rather than adding to it.
    Saved->Items = {u"C"};
    Saved->SaveConfigProperties(CPF_Config, *Path);
    EXPECT_EQ(Values(*GConfig, Path, *P->Parent->GetPathString(), u"Items"), TArray<FString>{u"C"});
}

TEST_F(ObjectConfigTest, DefaultLayerFilesTakeArrayAdditions) {
    UConfigProbe* Probe = NewProbe(P->Parent, u"Layered");
    Probe->Items = {u"A", u"B"};
    const FString Default = File(u"DefaultProbe.ini");
    Probe->SaveConfigProperties(CPF_Config, *Default);
    Probe->SaveConfigProperties(CPF_Config, *Default);
    EXPECT_EQ(Values(*GConfig, Default, *P->Parent->GetPathString(), u"+Items"), (TArray<FString>{u"A", u"B"}));
    EXPECT_TRUE(Values(*GConfig, Default, *P->Parent->GetPathString(), u"Items").IsEmpty());

    // The same name inside the game's saved folder is a generated file: plain keys. A scratch
    // cache never writes, so nothing lands in the saved folder.
    FConfigCacheIni Scratch(EConfigCacheKind::InMemory);
    const FString InSaved = FPaths::GameSavedDir() + u"Config/DefaultProbe.ini";
    Probe->SaveConfigProperties(CPF_Config, *InSaved, &Scratch);
    EXPECT_EQ(Values(Scratch, InSaved, *P->Parent->GetPathString(), u"Items"), (TArray<FString>{u"A", u"B"}));
    EXPECT_TRUE(Values(Scratch, InSaved, *P->Parent->GetPathString(), u"+Items").IsEmpty());
}

TEST_F(ObjectConfigTest, InheritedValuesEqualToTheParentDefaultsAreNotWritten) {
    UConfigProbe* ParentDefaults = DefaultsOf(P->Parent);
    ParentDefaults->Speed = 5;
    ParentDefaults->Title = u"Same";
    UConfigProbe* ChildDefaults = DefaultsOf(P->Child);
    UConfigProbe* Child = NewProbe(P->Child, u"Child");
    Child->Speed = 5;
    Child->Title = u"Different";
    Child->Extra = 1;
    Child->Shared = 6;
    const FString Path = File(u"Inherit.ini");
    WriteFile(Path, "[{C}]\nSpeed=3\n");
    Child->SaveConfigProperties(CPF_Config, *Path);
    const FString Section = P->Child->GetPathString();
    EXPECT_TRUE(Values(*GConfig, Path, *Section, u"Speed").IsEmpty());  // equal to the parent's: the old key goes
    EXPECT_EQ(Values(*GConfig, Path, *Section, u"Title"), TArray<FString>{u"Different"});
    EXPECT_EQ(Values(*GConfig, Path, *Section, u"Extra"), TArray<FString>{u"1"});
    // A global config property lives in the section of the class that declares it.
    EXPECT_EQ(Values(*GConfig, Path, *P->Parent->GetPathString(), u"SharedSetting"), TArray<FString>{u"6"});
    EXPECT_TRUE(Values(*GConfig, Path, *Section, u"SharedSetting").IsEmpty());
    // Saving through the global cache brings the class default object up to date.
    EXPECT_EQ(ChildDefaults->Extra, 1);
    EXPECT_EQ(ChildDefaults->Title, FString(u"Different"));

    P->Child->ClassFlags |= CLF_ConfigDoNotCheckDefaults;
    Child->SaveConfigProperties(CPF_Config, *Path);
    EXPECT_EQ(Values(*GConfig, Path, *Section, u"Speed"), TArray<FString>{u"5"});
}

TEST_F(ObjectConfigTest, PerObjectConfigUsesTheObjectsOwnSection) {
    const FString Path = File(u"PerObject.ini");
    WriteFile(Path, "[Player1 ConfigProbeSolo]\nSpeed=4\n[{S}]\nSpeed=9\n");
    UConfigProbe* Player = NewProbe(P->Solo, u"Player1");
    Player->LoadConfig(nullptr, *Path);
    EXPECT_EQ(Player->Speed, 4);
    UConfigProbe* Defaults = DefaultsOf(P->Solo);
    Defaults->LoadConfig(nullptr, *Path);
    EXPECT_EQ(Defaults->Speed, 9);

    // Per-object values are saved whole, never compared with any defaults.
    Player->Title = u"Named";
    Player->SaveConfigProperties(CPF_Config, *Path);
    EXPECT_EQ(Values(*GConfig, Path, u"Player1 ConfigProbeSolo", u"Title"), TArray<FString>{u"Named"});
    EXPECT_EQ(Values(*GConfig, Path, u"Player1 ConfigProbeSolo", u"Speed"), TArray<FString>{u"4"});
}

TEST_F(ObjectConfigTest, LoadsPropagateToParentsDefaultsAndInstances) {
    WriteFile(File(u"Engine.ini"), "[{P}]\nSpeed=1\nTitle=FromParent\n"
                                   "[{C}]\nSpeed=2\nExtra=3\n");
    UConfigProbe* Child = NewProbe(P->Child, u"Child");
    Child->LoadConfig(nullptr, nullptr, ELoadConfigFlags::ParentsFirst);
    EXPECT_EQ(Child->Speed, 2);  // the child's section comes last
    EXPECT_EQ(Child->Title, FString(u"FromParent"));
    EXPECT_EQ(Child->Extra, 3);

    // Parents first with instances: the parent's call reloads instances of exactly the parent
    // class (its own parent has no configuration) and this object from the parent's section;
    // the child's section is not read.
    UConfigProbe* ParentInstance = NewProbe(P->Parent, u"ParentInstance");
    UConfigProbe* Other = NewProbe(P->Child, u"OtherChild");
    Other->LoadConfig(nullptr, nullptr, ELoadConfigFlags::ParentsFirst | ELoadConfigFlags::ToInstances);
    EXPECT_EQ(ParentInstance->Speed, 1);
    EXPECT_EQ(Other->Speed, 1);
    EXPECT_EQ(Other->Extra, 0);

    // Derived class defaults: every default object from the configuration class down, with the
    // notification; the object the call was made on is not one of them.
    UConfigProbe* ParentDefaults = DefaultsOf(P->Parent);
    UConfigProbe* ChildDefaults = DefaultsOf(P->Child);
    UConfigProbe* Caller = NewProbe(P->Parent, u"Caller");
    Caller->LoadConfig(nullptr, nullptr, ELoadConfigFlags::ToDerivedClassDefaults | ELoadConfigFlags::NotifyAfterLoad);
    EXPECT_EQ(ParentDefaults->Speed, 1);
    EXPECT_EQ(ChildDefaults->Speed, 2);
    EXPECT_EQ(ChildDefaults->Reloads, 1);
    EXPECT_EQ(Caller->Speed, 0);
    EXPECT_EQ(Caller->Reloads, 0);

    // Instances of the class and of derived classes when the parent has configuration too.
    UConfigProbe* Fresh = NewProbe(P->Child, u"Fresh");
    Fresh->Extra = 0;  // as an instance made before the defaults were reloaded
    UConfigProbe* Again = NewProbe(P->Child, u"Again");
    Again->ReloadConfig(nullptr, nullptr, ELoadConfigFlags::ToInstances);
    EXPECT_EQ(Fresh->Extra, 0);  // ParentsFirst (added by ReloadConfig) hands the work to the parent
    Again->LoadConfig(nullptr, nullptr, ELoadConfigFlags::ToInstances | ELoadConfigFlags::NotifyAfterLoad);
    EXPECT_EQ(Fresh->Extra, 3);
    EXPECT_EQ(Fresh->Reloads, 1);
    EXPECT_EQ(ChildDefaults->Reloads, 1);  // default objects are not instances
}

TEST_F(ObjectConfigTest, ParameterTextSetsNamedProperties) {
    UConfigProbe* Probe = NewProbe(P->Parent, u"Params");
    Probe->ImportPropertyParams(u"Speed=3 Title=Bob,more Unknown=1");
    EXPECT_EQ(Probe->Speed, 3);
    EXPECT_EQ(Probe->Title, FString(u"Bob"));
    Probe->ImportPropertyParams(u"Title=\"Two words\"");
    EXPECT_EQ(Probe->Title, FString(u"Two words"));
    Probe->ImportPropertyParams(nullptr);
    EXPECT_EQ(Probe->Speed, 3);
}

TEST_F(ObjectConfigTest, DefaultFileRewriteKeepsOtherSections) {
    const FString Path = File(u"DefaultRewrite.ini");
    WriteFile(Path, "[Other]\nKey=1\n\n[{P}]\nSpeed=1\n");
    UConfigProbe* Probe = NewProbe(P->Parent, u"Rewriter");
    Probe->Speed = 8;
    Probe->Items = {u"A"};
    // Without a configuration name there is no global configuration to reload afterwards.
    const FName ConfigName = P->Parent->ConfigName;
    P->Parent->ConfigName = FName();
    Probe->WriteDefaultConfigFile(Path);
    P->Parent->ConfigName = ConfigName;
    const std::string Text = ReadFile(Path);
    EXPECT_NE(Text.find("[Other]\nKey=1\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Speed=8\n"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("Speed=1\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("+Items=A\n"), std::string::npos) << Text;

    // A file that does not exist yet is created with the object's sections.
    const FString Fresh = File(u"DefaultFresh.ini");
    P->Parent->ConfigName = FName();
    Probe->WriteDefaultConfigFile(Fresh);
    P->Parent->ConfigName = ConfigName;
    EXPECT_NE(ReadFile(Fresh).find("Speed=8\n"), std::string::npos) << ReadFile(Fresh);
}

// The user ini and the generated file of a per-object package live in the user's folders (a
// temporary folder in this test program).
TEST_F(ObjectConfigTest, UserAndPerObjectFilesLiveInTheUserFolders) {
    const std::string UserFolder = ToUtf8(FString(FPlatformProcess::UserSettingsDir()));
    ASSERT_NE(UserFolder.find("/tmp/"), std::string::npos) << UserFolder;
    UConfigProbe* Probe = NewProbe(P->Parent, u"UserSettings");
    Probe->Speed = 21;
    const FName ConfigName = P->Parent->ConfigName;
    P->Parent->ConfigName = FName(u"ProbeSettings");
    Probe->WriteGlobalUserConfigFile();
    P->Parent->ConfigName = ConfigName;
    const std::string Text = ReadFile(FString((UserFolder + "Vortan Engine/Engine/Config/UserProbeSettings.ini").c_str()));
    EXPECT_NE(Text.find("[" + ToUtf8(P->Parent->GetPathString()) + "]\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Speed=21\n"), std::string::npos) << Text;

    // A per-object object's file is named after its package; its class default object uses the
    // class's file.
    UConfigProbe* Player = NewProbe(P->Solo, u"Player2");
    const FString PlayerFile = Player->GetConfigFileNameForObject();
    EXPECT_TRUE(PlayerFile.StartsWith(FPaths::GeneratedConfigDir())) << ToUtf8(PlayerFile);
    EXPECT_TRUE(PlayerFile.EndsWith(Pkg->GetFName().ToString() + u".ini")) << ToUtf8(PlayerFile);
    UConfigProbe* Defaults = DefaultsOf(P->Solo);
    EXPECT_EQ(Defaults->GetConfigFileNameForObject(), GEngineIniFile);
}

// A class default object loads its configuration when it is made, its parents' sections first.
TEST_F(ObjectConfigTest, DefaultObjectsLoadTheirConfigurationWhenMade) {
    WriteFile(File(u"Engine.ini"), "[{P}]\nSpeed=1\nTitle=FromParent\n[{C}]\nSpeed=2\n");
    delete P->Child->ClassDefaultObject;
    P->Child->ClassDefaultObject = nullptr;
    UConfigProbe* ChildDefaults = DefaultsOf(P->Child);
    ASSERT_NE(ChildDefaults, nullptr);
    EXPECT_EQ(ChildDefaults->Speed, 2);
    EXPECT_EQ(ChildDefaults->Title, FString(u"FromParent"));
    // Objects start from their class default object.
    EXPECT_EQ(NewProbe(P->Child, u"Made")->Speed, 2);
}
