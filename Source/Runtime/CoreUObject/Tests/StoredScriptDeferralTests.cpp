// Script of a struct exported by a package: read with the export, or, while the package loader
// defers dependency loads, registered and read once the loader resolves its deferred scripts.
#include "PackageWriterTestHelper.h"

#include "UObject/Class.h"
#include "UObject/ScriptOpcodes.h"
#include "UObject/StructScriptLoader.h"

namespace StoredScriptDeferralTests {

using namespace PackageWriterTest;

using StoredScriptDeferral = LinkerTestBase;

// A package with a struct whose script is ObjectConst(the package's Thing), Return, Nothing.
TArray<uint8> BuildScriptedPackage() {
    FTestPackage P;
    const int32 ThingClass = AddThingClassImports(P);
    const int32 CorePackage = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Script/CoreUObject");
    const int32 StructClass = P.AddImport(u"/Script/CoreUObject", u"Class", CorePackage, u"Struct");
    const int32 Struct = P.AddExport(StructClass, 0, u"Scripted");
    const int32 Thing = P.AddExport(ThingClass, 0, u"Target");
    TArray<uint8>& Body = P.Bodies[Struct - 1];
    P.PutName(Body, FName());  // end of the tagged properties
    FTestPackage::PutInt(Body, 0);  // no persistent object id
    for (int32 Reference = 0; Reference < 3; ++Reference) FTestPackage::PutInt(Body, 0);  // Next, super, children
    FTestPackage::PutInt(Body, 1 + 8 + 1 + 1);  // in memory: opcode, address, Return, Nothing
    FTestPackage::PutInt(Body, 1 + 4 + 1 + 1);  // stored: opcode, package index, Return, Nothing
    Body.Add(EX_ObjectConst);
    FTestPackage::PutInt(Body, Thing);
    Body.Add(EX_Return);
    Body.Add(EX_Nothing);
    TArray<uint8>& ThingBody = P.Bodies[Thing - 1];
    FTestPackage::PutInt(ThingBody, 5);
    FTestPackage::PutInt(ThingBody, 0);
    P.PutName(ThingBody, FName());
    return P.Build();
}

void ExpectScriptRefersTo(UStruct* Struct, UObject* Target) {
    ASSERT_EQ(Struct->Bytecode.Num(), 11);
    EXPECT_EQ(Struct->Bytecode[0], EX_ObjectConst);
    uint64 Address = 0;
    std::memcpy(&Address, Struct->Bytecode.GetData() + 1, 8);
    EXPECT_EQ(Address, uint64(UPTRINT(Target)));
    EXPECT_EQ(Struct->Bytecode[9], EX_Return);
    EXPECT_EQ(Struct->Bytecode[10], EX_Nothing);
    EXPECT_EQ(Struct->ScriptObjectReferences.Num(), 1);
    EXPECT_EQ(Struct->ScriptObjectReferences.Find(Target), 0);
}

TEST_F(StoredScriptDeferral, ScriptIsReadWithTheExportOrOnceDependenciesAreIn) {
    for (bool bDefer : {false, true}) {
        SCOPED_TRACE(bDefer ? "deferred" : "at once");
        FLinkerLoad* Linker = Load(bDefer ? u"/Game/DeferredScript" : u"/Game/ImmediateScript", BuildScriptedPackage());
        ASSERT_NE(Linker, nullptr);
        // Deferring while the exports are read, as the deferred-dependency loading does.
        if (bDefer) Linker->LoadFlags |= LoadFlag_DeferDependencyLoads;
        Linker->LoadAllExports(true);
        auto* Struct = static_cast<UStruct*>(Linker->ExportMap[0].Object);
        UObject* Target = Linker->ExportMap[1].Object;
        ASSERT_NE(Struct, nullptr);
        ASSERT_NE(Target, nullptr);
        // The body after the script was read in either case.
        EXPECT_EQ(static_cast<ULinkerTestObject*>(Target)->Value, 5);
        if (bDefer) {
            EXPECT_EQ(Struct->Bytecode.Num(), 0);
            EXPECT_EQ(FStructScriptLoader::NumDeferredScriptLoads(Linker), 1);
            // Nothing while the loader still defers.
            EXPECT_EQ(FStructScriptLoader::ResolveDeferredScriptLoads(Linker), 0);
            Linker->LoadFlags &= ~uint32(LoadFlag_DeferDependencyLoads);
            const int64 Position = Linker->Tell();
            EXPECT_EQ(FStructScriptLoader::ResolveDeferredScriptLoads(Linker), 1);
            EXPECT_EQ(Linker->Tell(), Position);
            EXPECT_EQ(FStructScriptLoader::NumDeferredScriptLoads(Linker), 0);
        }
        ExpectScriptRefersTo(Struct, Target);
    }
}

} // namespace StoredScriptDeferralTests
