/*
 * Exercises struct linking: how LinkProperties and Link place offsets, sizes and alignment after
 * the super struct, build the property, reference, destructor and post-construct chains, derive
 * script struct value flags, lay out function parameters and number replicated elements for
 * classes. AddProperty prepends, so the last property added heads Children and declaration order
 * is the reverse of the order of the calls. Later tests cover field walks and lookups,
 * owning-class queries, subobject tagging and native name prefixes. A link with true recomputes
 * offsets and sizes, while a link with false only lays values out again.
 */
#include "ReflectionTestHelpers.h"

using namespace ReflectionTest;

namespace {
class StructLinkTest : public ReflectionTestBase {};

// An archive that records what linking asks it to preload.
class FPreloadRecorder : public FArchive {
public:
    // Records each object in the order linking asks for it, so a test can check the preload order.
    void Preload(UObject* Object) override { Preloaded.Add(Object); }
    TArray<UObject*> Preloaded;
};

// Functions join their class's chain the way the loader links children.
void PrependChild(UStruct* Owner, UField* Child) {
    Child->Next = Owner->Children;
    Owner->Children = Child;
}
} // namespace

TEST_F(StructLinkTest, EmptyStructsTakeTheirSupersLayoutAndHaveNoChains) {
    UStruct* Root = MakeStruct(M->Struct, u"Root");
    // With no super and no properties the struct is empty: size 0, alignment 1 and no chain.
    Root->LinkProperties(true);
    EXPECT_EQ(Root->StructSize, 0);
    EXPECT_EQ(Root->StructAlignment, 1);
    EXPECT_EQ(Root->PropertyChain, nullptr);

    UStruct* Base = MakeStruct(M->Struct, u"Base");
    AddProperty(Base, u"X", CPF_None, 2, 2);
    Base->LinkProperties(true);
    // Derived adds nothing, so it takes Base's size 2 and alignment 2, and its property chain
    // carries on into Base's X.
    UStruct* Derived = MakeStruct(M->Struct, u"Derived", Base);
    Derived->LinkProperties(true);
    EXPECT_EQ(Derived->StructSize, 2);
    EXPECT_EQ(Derived->StructAlignment, 2);
    EXPECT_EQ(ChainNames(Derived->PropertyChain, &UProperty::NextInPropertyLink), FString(u"X"));
    EXPECT_EQ(Derived->ReferenceChain, nullptr);
    EXPECT_EQ(Derived->PostConstructChain, nullptr);
}

TEST_F(StructLinkTest, AddingPropertiesPrependsThemAndMarksThemNative) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    // B is added after A yet heads Children, because adding prepends.
    UTestProperty* A = AddProperty(S, u"A");
    UTestProperty* B = AddProperty(S, u"B");
    EXPECT_EQ(S->Children, B);
    EXPECT_EQ(B->Next, A);
    EXPECT_EQ(A->Next, nullptr);
    EXPECT_EQ(A->GetOuter(), S);
    // Properties added this way are flagged native and transient, start as single elements and
    // have no rep-notify function.
    EXPECT_TRUE(A->HasAllFlags(RF_Native | RF_Transient));
    EXPECT_EQ(A->ArrayDim, 1);
    EXPECT_TRUE(A->RepNotifyFunc.IsNone());
}

TEST_F(StructLinkTest, RelinkPlacesPropertiesAfterTheSuperAtTheirAlignment) {
    UStruct* Base = MakeStruct(M->Struct, u"Base");
    AddProperty(Base, u"Flag", CPF_None, 1, 1);
    Base->LinkProperties(true);

    UStruct* S = MakeStruct(M->Struct, u"S", Base);
    // Declaration order Bytes, Words: added in reverse.
    UTestProperty* Words = AddProperty(S, u"Words", CPF_None, 4, 4);
    UTestProperty* Bytes = AddProperty(S, u"Bytes", CPF_None, 1, 1);
    Bytes->ArrayDim = 8;  // bytes 1..8 after the super's byte: the member ends at 9
    // Words must start at a multiple of 4, so the end of Bytes at 9 rounds up to offset 12; three
    // 4-byte elements end at 24, already a multiple of the struct alignment 4.
    Words->ArrayDim = 3;
    S->LinkProperties(true);
    EXPECT_EQ(Bytes->Offset, 1);
    EXPECT_EQ(Words->Offset, 12);
    EXPECT_EQ(S->StructSize, 24);
    EXPECT_EQ(S->StructAlignment, 4);
    // The chain lists own properties in declaration order, then continues into the super's Flag.
    EXPECT_EQ(ChainNames(S->PropertyChain, &UProperty::NextInPropertyLink), FString(u"Bytes,Words,Flag"));

    // A plain link lays out values again but keeps offsets and sizes.
    Words->Offset = 100;
    S->StructSize = 5;
    S->LinkProperties(false);
    // Two layout calls show that the plain link still visited Words after the first link.
    EXPECT_EQ(Words->LayoutCalls, 2);
    EXPECT_EQ(Words->Offset, 100);
    EXPECT_EQ(S->StructSize, 5);
}

TEST_F(StructLinkTest, RelinkPreloadsSuperThenChildrenAndRestartsWhenALayoutRenames) {
    UStruct* Base = MakeStruct(M->Struct, u"Base");
    UStruct* S = MakeStruct(M->Struct, u"S", Base);
    UTestProperty* Second = AddProperty(S, u"Second", CPF_None, 4, 4);
    UTestProperty* First = AddProperty(S, u"First", CPF_None, 2, 2);
    // Renaming during its first layout makes linking start over, which the layout counts below
    // reveal.
    First->RenameOnFirstLayout = u"Renamed";

    FPreloadRecorder Ar;
    // Link with the recorder archive preloads the super first, then each child in chain order.
    S->Link(Ar, true);
    // Three preloads, not four: the restarted pass does not preload First again.
    ASSERT_EQ(Ar.Preloaded.Num(), 3);
    EXPECT_EQ(Ar.Preloaded[0], Base);
    EXPECT_EQ(Ar.Preloaded[1], First);
    EXPECT_EQ(Ar.Preloaded[2], Second);
    // The renaming pass was abandoned before Second; the next pass laid out both.
    EXPECT_EQ(First->LayoutCalls, 2);
    EXPECT_EQ(Second->LayoutCalls, 1);
    EXPECT_EQ(First->GetFName(), FName(u"Renamed"));
    // First (2 bytes) takes offset 0, so Second, with alignment 4, lands at 4 and the struct ends
    // at 8.
    EXPECT_EQ(Second->Offset, 4);
    EXPECT_EQ(S->StructSize, 8);
}

TEST_F(StructLinkTest, ChainsFollowFlagsAndTheOwningClass) {
    UClass* ScriptClass = MakeStruct<UClass>(M->Class, u"ScriptClass");
    UTestProperty* Ref = AddProperty(ScriptClass, u"Ref");
    // Only Ref holds a reference, so it alone joins the reference chain.
    Ref->bHoldsReference = true;
    AddProperty(ScriptClass, u"Pod", CPF_IsPlainOldData);
    AddProperty(ScriptClass, u"NoDtor", CPF_NoDestructor);
    AddProperty(ScriptClass, u"Cfg", CPF_Config);
    ScriptClass->LinkProperties(true);
    EXPECT_EQ(ChainNames(ScriptClass->PropertyChain, &UProperty::NextInPropertyLink), FString(u"Cfg,NoDtor,Pod,Ref"));
    EXPECT_EQ(ChainNames(ScriptClass->ReferenceChain, &UProperty::NextInReferenceLink), FString(u"Ref"));
    // Pod and NoDtor are kept out of the destructor chain by their flags, while Cfg and Ref need
    // destruction; only the config property joins the post-construct chain.
    EXPECT_EQ(ChainNames(ScriptClass->DestructorChain, &UProperty::NextInDestructorLink), FString(u"Cfg,Ref"));
    EXPECT_EQ(ChainNames(ScriptClass->PostConstructChain, &UProperty::NextInPostConstructLink), FString(u"Cfg"));

    // Native members are torn down by the native destructor; per-object config is loaded per object.
    struct FCase {
        uint32 ClassFlags;
        const TCHAR* Destructed;
        const TCHAR* PostConstructed;
    };
    const FCase Cases[] = {
        {CLF_Native, u"", u"Cfg"},
        {CLF_Intrinsic, u"", u"Cfg"},
        {CLF_PerObjectConfig, u"Cfg,Ref", u""},
    };
    for (const FCase& Case : Cases) {
        // One class is reused: each case replaces ClassFlags and relinks, and the chains are
        // expected to reflect only the new flags.
        ScriptClass->ClassFlags = Case.ClassFlags;
        ScriptClass->LinkProperties(true);
        EXPECT_EQ(ChainNames(ScriptClass->DestructorChain, &UProperty::NextInDestructorLink), FString(Case.Destructed));
        EXPECT_EQ(ChainNames(ScriptClass->PostConstructChain, &UProperty::NextInPostConstructLink), FString(Case.PostConstructed));
    }

    // A script struct has no owning class: its members are destroyed, and config means nothing.
    UScriptStruct* Script = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Loose");
    AddProperty(Script, u"Cfg", CPF_Config);
    Script->LinkProperties(true);
    EXPECT_EQ(ChainNames(Script->DestructorChain, &UProperty::NextInDestructorLink), FString(u"Cfg"));
    EXPECT_EQ(Script->PostConstructChain, nullptr);
}

TEST_F(StructLinkTest, ScriptStructDerivesValueFlagsFromItsPropertiesOrTakesNativeLayout) {
    UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Plain");
    // A struct value flag is set only when every property carries the matching property flag.
    AddProperty(S, u"A", CPF_ZeroConstructor | CPF_NoDestructor | CPF_IsPlainOldData);
    UTestProperty* B = AddProperty(S, u"B", CPF_ZeroConstructor | CPF_NoDestructor);
    S->LinkProperties(true);
    // A has all three flags but B lacks CPF_IsPlainOldData, so only NoDestructor and
    // ZeroConstructor survive.
    EXPECT_EQ(S->StructFlags & (SF_PlainOldData | SF_NoDestructor | SF_ZeroConstructor), uint32(SF_NoDestructor | SF_ZeroConstructor));
    B->PropertyFlags = CPF_IsPlainOldData;
    // With B reduced to CPF_IsPlainOldData, the only flag both share is plain-old-data.
    S->LinkProperties(true);
    EXPECT_EQ(S->StructFlags & (SF_PlainOldData | SF_NoDestructor | SF_ZeroConstructor), uint32(SF_PlainOldData));

    // The native operations supply size 40 and alignment 16; the property A does not change that
    // layout.
    FNativeStructOps Ops(40, 16);
    UScriptStruct* Native = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Native");
    AddProperty(Native, u"A");
    Native->NativeStructOps = &Ops;
    Native->LinkProperties(true);
    EXPECT_EQ(Native->StructSize, 40);
    EXPECT_EQ(Native->StructAlignment, 16);
    EXPECT_EQ(Native->StructFlags, uint32(SF_NoDestructor));  // value flags come from the operations only
    // The stride rounds the size 40 up to the alignment 16, giving 48.
    EXPECT_EQ(Native->GetStructStride(), 48);

    UScriptStruct* Derived = MakeStruct<UScriptStruct>(M->ScriptStruct, u"DerivedNative", Native);
    AddProperty(Derived, u"Extra");
    Derived->LinkProperties(true);  // takes the super struct's operations
    EXPECT_TRUE(Derived->bOpsFromSuperStruct);
    // Extra (4 bytes) follows the inherited native size 40, giving 44 while alignment 16 is kept.
    EXPECT_EQ(Derived->StructSize, 44);
    EXPECT_EQ(Derived->StructAlignment, 16);
}

TEST_F(StructLinkTest, FunctionParameterLayout) {
    UFunction* F = MakeStruct<UFunction>(M->Function, u"Fire");
    UStruct* Unrelated = MakeStruct(M->Struct, u"Unrelated");
    AddProperty(Unrelated, u"NotMine");
    // The super owns NotMine, which the function's chain must not include.
    F->SetSuperStruct(Unrelated);
    // Declared: A (int32), B (int8), ReturnValue (int32), then two locals.
    UTestProperty* Initialized = AddProperty(F, u"Initialized");
    AddProperty(F, u"Zeroed", CPF_ZeroConstructor);
    // ReturnValue is a parameter flagged as the return value; Initialized and Zeroed are locals
    // without CPF_Parm.
    UTestProperty* Ret = AddProperty(F, u"ReturnValue", CPF_Parm | CPF_ReturnParm);
    AddProperty(F, u"B", CPF_Parm, 1, 1);
    AddProperty(F, u"A", CPF_Parm);
    F->LinkProperties(true);
    // Only the three CPF_Parm properties count, the return value among them, and not the two
    // locals.
    EXPECT_EQ(F->ParameterCount, 3);
    // Parameters lie in declaration order: A at 0 (4 bytes), B at 4 (1 byte), and ReturnValue
    // rounded up to 8, ending at 12, the parameter block size.
    EXPECT_EQ(Ret->Offset, 8);
    EXPECT_EQ(F->ParameterBlockSize, 12);
    EXPECT_EQ(F->ReturnSlotOffset, 8);
    // Without FNF_HasDefaults no first initialized property is recorded.
    EXPECT_EQ(F->FirstInitializedProperty, nullptr);
    // A function's chain holds only its own properties, even with a super.
    EXPECT_EQ(ChainNames(F->PropertyChain, &UProperty::NextInPropertyLink), FString(u"A,B,ReturnValue,Zeroed,Initialized"));

    F->FunctionFlags = FNF_HasDefaults;
    F->LinkProperties(true);
    // With FNF_HasDefaults it is Initialized, which follows the parameters and the
    // zero-constructed Zeroed in the chain.
    EXPECT_EQ(F->FirstInitializedProperty, Initialized);

    UFunction* NoReturn = MakeStruct<UFunction>(M->Function, u"NoReturn");
    AddProperty(NoReturn, u"P", CPF_Parm);
    NoReturn->LinkProperties(true);
    EXPECT_EQ(NoReturn->ParameterCount, 1);
    EXPECT_EQ(NoReturn->ReturnSlotOffset, 0xFFFF);
}

TEST_F(StructLinkTest, ClassLinkSortsNetFieldsAndNumbersReplicatedElements) {
    UClass* Base = MakeStruct<UClass>(M->Class, u"NetBase");
    UTestProperty* Health = AddProperty(Base, u"Health", CPF_Net);
    // Two array elements become two replicated elements, indexed 0 and 1.
    Health->ArrayDim = 2;
    Base->LinkProperties(true);
    ASSERT_EQ(Base->ReplicatedElements.Num(), 2);
    EXPECT_EQ(Base->ReplicatedElements[1].Index, 1);

    UClass* Derived = MakeStruct<UClass>(M->Class, u"NetDerived", Base);
    // Overrider has a super function from Base, ServerMove has none; both are flagged for the
    // network.
    UFunction* Overrider = MakeStruct<UFunction>(M->Function, u"Overrider", nullptr, Derived);
    Overrider->FunctionFlags = FNF_Net;
    Overrider->SetSuperStruct(MakeStruct<UFunction>(M->Function, u"Overridden", nullptr, Base));
    UFunction* ServerMove = MakeStruct<UFunction>(M->Function, u"ServerMove", nullptr, Derived);
    ServerMove->FunctionFlags = FNF_Net;
    // Offsets are set by hand (a plain link keeps them) so that two replicated properties tie.
    UTestProperty* Beta = AddProperty(Derived, u"Beta", CPF_Net);
    UTestProperty* Alpha = AddProperty(Derived, u"alpha", CPF_Net);
    UTestProperty* Gamma = AddProperty(Derived, u"Gamma", CPF_Net);
    AddProperty(Derived, u"Local");
    PrependChild(Derived, ServerMove);
    PrependChild(Derived, Overrider);
    Derived->LinkProperties(false);
    // After the plain link, the offsets are set so that Beta and alpha tie at 20 with Gamma before
    // them at 16; the next plain link keeps these values.
    Beta->Offset = 20;
    Alpha->Offset = 20;
    Gamma->Offset = 16;
    Derived->LinkProperties(false);

    TArray<FString> Names;
    // The expected order follows names compared ignoring case; Local, which is not networked, and
    // Overrider, whose super is set, do not appear.
    for (UField* Field : Derived->NetFields) Names.Add(Field->GetFName().ToString());
    ASSERT_EQ(Names.Num(), 4);
    EXPECT_EQ(Names[0], FString(u"alpha"));
    EXPECT_EQ(Names[1], FString(u"Beta"));
    EXPECT_EQ(Names[2], FString(u"Gamma"));
    EXPECT_EQ(Names[3], FString(u"ServerMove"));

    // The super's elements first, then own ones by offset, ties by name ignoring case.
    ASSERT_EQ(Derived->ReplicatedElements.Num(), 5);
    // Health's two elements take slots 0 and 1, so own elements start at 2: Gamma at offset 16
    // first, then the tie at 20 broken by name, alpha before Beta.
    EXPECT_EQ(Derived->ReplicatedElements[0].Property, Health);
    EXPECT_EQ(Gamma->RepIndex, 2);
    EXPECT_EQ(Alpha->RepIndex, 3);
    EXPECT_EQ(Beta->RepIndex, 4);
    EXPECT_EQ(Derived->ReplicatedElements[4].Property, Beta);
}

TEST_F(StructLinkTest, FieldWalkAndLookups) {
    UStruct* Base = MakeStruct(M->Struct, u"Base");
    UTestProperty* Old = AddProperty(Base, u"Old", CPF_Deprecated);
    AddProperty(Base, u"Kept");
    UStruct* S = MakeStruct(M->Struct, u"S", Base);
    AddProperty(S, u"Own");
    UFunction* Fn = MakeStruct<UFunction>(M->Function, u"Fn", nullptr, S);
    PrependChild(S, Fn);

    TArray<FString> Names;
    // The default walk visits the super's fields but skips deprecated ones: Old is left out while
    // Kept is visited.
    for (FFieldWalk It(S, CASTCLASS_Property); It; ++It) Names.Add(It->GetFName().ToString());
    ASSERT_EQ(Names.Num(), 2);
    EXPECT_EQ(Names[0], FString(u"Own"));
    EXPECT_EQ(Names[1], FString(u"Kept"));
    // FFieldWalk::None keeps the walk to S itself, so Fn is the only function and advancing ends
    // the walk.
    FFieldWalk Functions(S, CASTCLASS_Function, FFieldWalk::None);
    EXPECT_EQ(*Functions, Fn);
    EXPECT_FALSE(++Functions);

    // Lookup by name still finds the deprecated Old, while the None name and a function's name
    // find nothing.
    EXPECT_EQ(S->FindPropertyNamed(FName(u"Old")), Old);
    EXPECT_EQ(S->FindPropertyNamed(FName()), nullptr);
    EXPECT_EQ(S->FindPropertyNamed(FName(u"Fn")), nullptr);
    // DerivesFrom counts the struct itself as well as its supers.
    EXPECT_TRUE(S->DerivesFrom(Base));
    EXPECT_TRUE(S->DerivesFrom(S));
    EXPECT_FALSE(Base->DerivesFrom(S));

    // Interfaces are walked after the class's own chain and before its super's.
    UClass* Interface = MakeStruct<UClass>(M->Class, u"Usable");
    AddProperty(Interface, u"FromInterface");
    UClass* Super = MakeStruct<UClass>(M->Class, u"SuperClass");
    AddProperty(Super, u"FromSuper");
    UClass* Cls = MakeStruct<UClass>(M->Class, u"Implementer", Super);
    AddProperty(Cls, u"FromClass");
    Cls->Interfaces.Add(FInterfaceEntry{Interface, 0, true});
    Names.Empty();
    for (FFieldWalk It(Cls, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeInterfaces); It; ++It) {
        Names.Add(It->GetFName().ToString());
    }
    ASSERT_EQ(Names.Num(), 3);
    EXPECT_EQ(Names[0], FString(u"FromClass"));
    EXPECT_EQ(Names[1], FString(u"FromInterface"));
    EXPECT_EQ(Names[2], FString(u"FromSuper"));
}

TEST_F(StructLinkTest, OwnersAndAssetCompiledClasses) {
    UClass* Cls = MakeStruct<UClass>(M->Class, u"Owner");
    UFunction* Fn = MakeStruct<UFunction>(M->Function, u"Fn", nullptr, Cls);
    UTestProperty* Param = AddProperty(Fn, u"Param");
    // The owning class is reached through the function that holds Param, and a class owns itself;
    // FindOuterClass on a class with no class outer returns null, and the package has no owning
    // class.
    EXPECT_EQ(UObject::FindOwningClass(Param), Cls);
    EXPECT_EQ(UObject::FindOwningClass(Cls), Cls);
    EXPECT_EQ(UObject::FindOuterClass(Cls), nullptr);
    EXPECT_EQ(UObject::FindOwningStruct(Param), Fn);
    EXPECT_EQ(UObject::FindOwningClass(Pkg), nullptr);

    EXPECT_FALSE(UObject::IsInAssetCompiledClass(Param));
    // Asset compilation needs both CLF_CompiledFromAsset and a generating object, so the flag
    // alone is not enough.
    Cls->ClassFlags = CLF_CompiledFromAsset;
    EXPECT_FALSE(UObject::IsInAssetCompiledClass(Param));  // no generating asset
    Cls->ClassGeneratedBy = Pkg;
    EXPECT_TRUE(UObject::IsInAssetCompiledClass(Param));
    // The class default object counts as inside the asset-compiled class, while an ordinary
    // instance does not.
    UObject* Default = Make(Cls, Pkg, u"Default__Owner", RF_ClassDefaultObject);
    EXPECT_TRUE(UObject::IsInAssetCompiledClass(Default));
    UObject* Instance = Make(Cls, Pkg, u"Instance");
    EXPECT_FALSE(UObject::IsInAssetCompiledClass(Instance));
}

TEST_F(StructLinkTest, TaggingSubobjectsReachesFieldsAndTheDefaultObject) {
    UClass* Cls = MakeStruct<UClass>(M->Class, u"Tagged");
    UTestProperty* Plain = AddProperty(Cls, u"Plain");
    UTestProperty* Rooted = AddProperty(Cls, u"Rooted");
    // Native fields (RF_Native) are never tagged: make these two look loaded.
    Plain->ClearFlags(RF_Native);
    Rooted->ClearFlags(RF_Native);
    // The rooted property is expected to stay untagged, while the plain one and the class default
    // object receive the flag.
    Rooted->SetFlags(RF_RootSet);
    UObject* Default = Make(C->Thing, Pkg, u"TaggedDefault");
    Cls->ClassDefaultObject = Default;
    Cls->TagSubobjects(RF_TagGarbageTemp);
    EXPECT_TRUE(Plain->HasAnyFlags(RF_TagGarbageTemp));
    EXPECT_FALSE(Rooted->HasAnyFlags(RF_TagGarbageTemp));
    EXPECT_TRUE(Default->HasAnyFlags(RF_TagGarbageTemp));
}

TEST_F(StructLinkTest, OnlyStructsAdoptProperties) {
    UField* Field = new UField(EC_InternalConstructor, M->Field, RF_NoFlags, Pkg, FName(u"Loose"));
    Owned.Add(Field);
    // Adding a property to a bare UField is fatal, which the death message confirms.
    EXPECT_DEATH(Field->AddCppProperty(nullptr), "UField::AddCppProperty");
}

TEST_F(StructLinkTest, NativePrefixes) {
    UStruct* S = MakeStruct(M->Struct, u"Vector");
    UFunction* F = MakeStruct<UFunction>(M->Function, u"Tick");
    UClass* Actor = MakeStruct<UClass>(M->Class, u"Actor");
    UClass* Pawn = MakeStruct<UClass>(M->Class, u"Pawn", Actor);
    UClass* Plain = MakeStruct<UClass>(M->Class, u"Plain");
    EXPECT_EQ(FString(S->GetNativePrefix()), FString(u"F"));
    EXPECT_EQ(FString(F->GetNativePrefix()), FString(u"F"));
    // Pawn gets the A prefix through its super Actor, while a class with neither has U.
    EXPECT_EQ(FString(Actor->GetNativePrefix()), FString(u"A"));
    EXPECT_EQ(FString(Pawn->GetNativePrefix()), FString(u"A"));
    EXPECT_EQ(FString(Plain->GetNativePrefix()), FString(u"U"));
    // Deprecation inserts DEPRECATED_ after the prefix letter.
    Pawn->ClassFlags = CLF_Deprecated;
    Plain->ClassFlags = CLF_Deprecated;
    EXPECT_EQ(FString(Pawn->GetNativePrefix()), FString(u"ADEPRECATED_"));
    EXPECT_EQ(FString(Plain->GetNativePrefix()), FString(u"UDEPRECATED_"));
}
