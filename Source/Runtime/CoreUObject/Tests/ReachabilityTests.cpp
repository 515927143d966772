/*
 * Tests the marking pass that decides which objects survive a collection. It builds holder classes
 * whose reference token streams cover every member kind, links test objects through them, runs
 * MarkReachableObjects serially and in parallel, and treats any object left without RF_Unreachable
 * as reached. The holder's class function bumps a shared atomic counter that SetUp resets, so
 * tests can count how many holders were walked. Other tests check that references to pending-kill
 * objects are nulled in place, that root, keep and outer links decide survival, and that a stream
 * with an unrecognized word aborts the process.
 */
#include "GarbageCollectionTestHelpers.h"

#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformAtomics.h"

#include <random>

using namespace GCTest;

namespace {

// Shared by every marking thread, so it is only changed through an atomic increment; SetUp and the
// parallel test reset it before the pass they count.
volatile int32 GReachabilityHolderCalls = 0;

// Class function for holder classes: counts the call and reports NativeReference by reference with
// Object as referencer, which lets the collector clear the field when its target is pending kill,
// as the pending-kill test checks.
void HolderNativeReferences(UObject* Object, FReferenceCollector& Collector) {
    FPlatformAtomics::InterlockedIncrement(&GReachabilityHolderCalls);
    Collector.AddReferencedObject(static_cast<UGCTestObject*>(Object)->NativeReference, Object);
}

class ReachabilityTest : public GarbageCollectionTestBase {
protected:
    void SetUp() override {
        GarbageCollectionTestBase::SetUp();
        // Cleared after the base set-up so each test counts only its own marking passes.
        GReachabilityHolderCalls = 0;
    }

    // A class tracing every member kind of UGCTestObject, in declaration order Single, Fixed,
    // Array, Elements, Nested, Interfaces, Weak, MapValues, then its class function.
    UClass* MakeHolderClass(const TCHAR* Name) {
        // Element matches FElement, with one object pointer at offset 8; Outer adds an array of
        // Element at 8 and its own Head pointer at 0.
        UScriptStruct* Element = MakeScriptStruct(u"GCElement");
        AddProp(Element, K->ObjectProperty, u"Object", 8);
        Element->LinkProperties(false);
        UScriptStruct* Outer = MakeScriptStruct(u"GCOuterElement");
        AddStructArray(Outer, u"Inner", 8, Element, int32(sizeof(FElement)));
        AddProp(Outer, K->ObjectProperty, u"Head", 0);
        Outer->LinkProperties(false);

        // Members are added in reverse of the listed declaration order because registration puts
        // each new property first, so Single, added last, is traced first.
        UClass* Class = MakeGCClass(Name);
        // Without bMapHoldsReferences a map emits no token at all, so MapValues targets would not
        // be kept.
        AddProp(Class, K->MapProperty, u"MapValues", L->MapValues, 16)->bMapHoldsReferences = true;
        // Weak pointers emit no token, which is why the weak target is expected to stay unreached.
        AddProp(Class, K->WeakObjectProperty, u"Weak", L->Weak);
        UGCTestProperty* Interfaces = AddProp(Class, K->ArrayProperty, u"Interfaces", L->Interfaces, 16);
        // An interface array is traced as an array of 16-byte values of which only the object half
        // is followed.
        Interfaces->Inner = MakeInner(K->InterfaceProperty, Interfaces, 16);
        AddStructArray(Class, u"Nested", L->Nested, Outer, int32(sizeof(FOuterElement)));
        AddStructArray(Class, u"Elements", L->Elements, Element, int32(sizeof(FElement)));
        UGCTestProperty* Array = AddProp(Class, K->ArrayProperty, u"Array", L->Array, 16);
        Array->Inner = MakeInner(K->ObjectProperty, Array, 8);
        // A static array of three 8-byte object pointers.
        AddProp(Class, K->ObjectProperty, u"Fixed", L->Fixed, 8, 3);
        AddProp(Class, K->ObjectProperty, u"Single", L->Single);
        // Installing a class function adds a class-function token to the stream, which is what
        // makes HolderNativeReferences run once per walked holder.
        Class->ReferenceCollectorFn = &HolderNativeReferences;
        return Class;
    }
    // Marking leaves RF_Unreachable on everything it did not reach, so an object counts as reached
    // when the flag is absent.
    static bool Reached(const UObject* Object) { return !Object->HasAnyFlags(RF_Unreachable); }
    static void StartTaskGraph() {
        // Parallel marking needs the task graph; it is started once with four workers and reused
        // by later tests.
        if (GetTaskGraph() == nullptr) StartupTaskGraph(4);
    }
};

} // namespace

TEST_F(ReachabilityTest, EveryMemberKindKeepsItsTargetsAndNothingElse) {
    RunIsolated([&] {
        StartTaskGraph();
        UClass* Holder = MakeHolderClass(u"GCHolderAll");
        UGCTestObject* Root = MakeCollectable(Holder, nullptr, u"Root", RF_RootSet);
        TArray<UGCTestObject*> T;
        // Eighteen targets: T[0] is never referenced, T[12] is held only weakly, and T[17] is left
        // as a stray; every other index has exactly one strong path from Root.
        for (int32 i = 0; i < 18; ++i) T.Add(MakeCollectable(C->Thing));
        UGCTestObject* OuterOfT0 = MakeCollectable(C->Thing, nullptr, u"OuterOfT0");
        // Only Inside is referenced; its outer, OuterOfT0, must survive through the outer link
        // alone.
        UGCTestObject* Reached0 = MakeCollectable(C->Thing, OuterOfT0, u"Inside");
        // Static, so the interface half stays a valid address for as long as the object refers to
        // it.
        static int32 Interface = 0;

        Root->Single = Reached0;
        Root->Fixed[0] = T[1];
        Root->Fixed[2] = T[2];
        Root->Array = {T[3], nullptr, T[4]};
        Root->Elements = {FElement{0, T[5]}, FElement{0, nullptr}, FElement{0, T[6]}};
        // T[9] sits inside the inner array of the second outer element, so reaching it needs both
        // struct array frames to be entered and left correctly.
        Root->Nested = {FOuterElement{T[7], {}}, FOuterElement{T[8], {FElement{0, T[9]}}}, FOuterElement{T[10], {}}};
        // The null interface entry checks that a null object half is skipped without ending the
        // walk.
        Root->Interfaces = {FInterfaceValue{T[11], &Interface}, FInterfaceValue{nullptr, nullptr}};
        Root->Weak = T[12];
        Root->MapValues = {T[13]};
        Root->NativeReference = T[14];
        // A second holder, reached through the first, whose arrays are all empty: the members after
        // them must still be walked.
        UGCTestObject* Second = MakeCollectable(Holder, nullptr, u"Second");
        // Array becomes {T[3], nullptr, T[4], Second}; because Second's arrays are empty, T[15]
        // and T[16] are reached only if the walk continues past empty arrays.
        Root->Array.Add(Second);
        Second->MapValues = {T[15]};
        Second->NativeReference = T[16];
        UGCTestObject* Stray = T[17];

        // The same graph is marked serially and then in parallel, and both passes must give
        // identical results.
        for (const bool bSingleThreaded : {true, false}) {
            MarkReachableObjects(RF_NoFlags, bSingleThreaded);
            for (int32 i = 1; i < T.Num(); ++i) {
                // The loop starts at 1 because T[0] is checked separately below; only the weak
                // target and the stray are expected unreached.
                const bool bExpected = i != 12 && i != 17;
                EXPECT_EQ(Reached(T[i]), bExpected) << "target " << i << (bSingleThreaded ? " serial" : " parallel");
            }
            EXPECT_TRUE(Reached(Reached0));
            EXPECT_TRUE(Reached(OuterOfT0)) << "outers are always kept";
            EXPECT_TRUE(Reached(Second));
            EXPECT_FALSE(Reached(T[0]));
            EXPECT_FALSE(Reached(Stray));
            EXPECT_TRUE(Reached(Root));
        }
        // One class-function call per walked holder per marking.
        EXPECT_EQ(GReachabilityHolderCalls, 4);
    });
}

TEST_F(ReachabilityTest, PendingKillTargetsAreClearedWhereTheTokenAllows) {
    RunIsolated([&] {
        UClass* Holder = MakeHolderClass(u"GCHolderKill");
        UGCTestObject* Root = MakeCollectable(Holder, nullptr, u"Root", RF_RootSet);
        // These objects are pending kill from creation; references to them are expected to be
        // cleared rather than followed.
        UGCTestObject* Doomed = MakeCollectable(C->Thing, nullptr, u"Doomed", RF_PendingKill);
        UGCTestObject* DoomedOuter = MakeCollectable(C->Thing, nullptr, u"DoomedOuter", RF_PendingKill);
        UGCTestObject* Kid = MakeCollectable(C->Thing, DoomedOuter, u"Kid");
        UGCTestObject* DoomedInMap = MakeCollectable(C->Thing, nullptr, u"DoomedInMap", RF_PendingKill);
        UGCTestObject* DoomedNative = MakeCollectable(C->Thing, nullptr, u"DoomedNative", RF_PendingKill);
        Root->Single = Doomed;
        Root->Fixed[1] = Kid;
        Root->Array = {Doomed};
        Root->MapValues = {DoomedInMap};
        Root->NativeReference = DoomedNative;

        // Only a pending-kill object refers to Lonely; the holder is not walked, Lonely stays.
        UGCTestObject* DoomedHolder = MakeCollectable(Holder, nullptr, u"DoomedHolder", RF_PendingKill);
        UGCTestObject* Lonely = MakeCollectable(C->Thing, nullptr, u"Lonely");
        DoomedHolder->Single = Lonely;
        // The root flag wins over pending kill; a keep flag does not.
        UGCTestObject* RootedDoomed = MakeCollectable(Holder, nullptr, u"RootedDoomed", RF_RootSet | RF_PendingKill);
        UGCTestObject* ViaRootedDoomed = MakeCollectable(C->Thing);
        RootedDoomed->Single = ViaRootedDoomed;
        UGCTestObject* KeptDoomed = MakeCollectable(Holder, nullptr, u"KeptDoomed", RF_Standalone | RF_PendingKill);
        UGCTestObject* ViaKeptDoomed = MakeCollectable(C->Thing);
        KeptDoomed->Single = ViaKeptDoomed;
        UGCTestObject* Kept = MakeCollectable(Holder, nullptr, u"Kept", RF_Standalone);
        UGCTestObject* ViaKept = MakeCollectable(C->Thing);
        Kept->Single = ViaKept;

        // RF_Standalone is passed as the keep flag, so Kept survives without being referenced.
        MarkReachableObjects(RF_Standalone, true);
        EXPECT_EQ(Root->Single, nullptr);
        // The array keeps its length; the pending-kill element is nulled in place, not removed.
        EXPECT_EQ(Root->Array.Num(), 1);
        EXPECT_EQ(Root->Array[0], nullptr);
        EXPECT_EQ(Root->MapValues[0], nullptr);
        EXPECT_EQ(Root->NativeReference, nullptr);
        EXPECT_FALSE(Reached(Doomed));
        EXPECT_FALSE(Reached(DoomedInMap));
        EXPECT_TRUE(Reached(Kid));
        EXPECT_EQ(Kid->GetOuter(), DoomedOuter);
        EXPECT_TRUE(Reached(DoomedOuter));
        EXPECT_FALSE(Reached(DoomedHolder));
        EXPECT_FALSE(Reached(Lonely));
        // The pending-kill holder is never walked, so its own Single field is left untouched.
        EXPECT_EQ(DoomedHolder->Single, Lonely);
        EXPECT_TRUE(Reached(ViaRootedDoomed));
        // A keep flag does not save a pending-kill object or what it refers to, unlike RF_RootSet
        // above.
        EXPECT_FALSE(Reached(KeptDoomed));
        EXPECT_FALSE(Reached(ViaKeptDoomed));
        EXPECT_TRUE(Reached(Kept));
        EXPECT_TRUE(Reached(ViaKept));
    });
}

TEST_F(ReachabilityTest, ParallelMarkingReachesExactlyWhatSerialMarkingReaches) {
    RunIsolated([&] {
        StartTaskGraph();
        UClass* Holder = MakeHolderClass(u"GCHolderGraph");
        constexpr int32 Count = 5000;
        TArray<UGCTestObject*> Objects;
        for (int32 i = 0; i < Count; ++i) Objects.Add(MakeCollectable(Holder));
        // A fixed seed keeps the random graph identical on every run, so failures can be
        // reproduced.
        std::mt19937 Random(4242);
        std::uniform_int_distribution<int32> Pick(0, Count - 1);
        for (UGCTestObject* Object : Objects) {
            // Sparse enough that part of the graph is unreachable.
            if (Pick(Random) % 3 == 0) continue;
            Object->Array = {Objects[Pick(Random)], Objects[Pick(Random)]};
            Object->Elements = {FElement{0, Objects[Pick(Random)]}};
        }
        // Two hundred random picks become roots; a repeated pick simply sets the flag again.
        for (int32 i = 0; i < 200; ++i) Objects[Pick(Random)]->SetFlags(RF_RootSet);

        MarkReachableObjects(RF_NoFlags, true);
        TArray<bool> Serial;
        int32 SerialReached = 0;
        for (UGCTestObject* Object : Objects) {
            Serial.Add(Reached(Object));
            SerialReached += Reached(Object) ? 1 : 0;
        }
        // The bounds make sure the graph is neither almost empty nor fully reached, otherwise the
        // comparison below would prove little.
        ASSERT_GT(SerialReached, 500);
        ASSERT_LT(SerialReached, Count);

        // Reset so the counter measures only the parallel pass.
        GReachabilityHolderCalls = 0;
        MarkReachableObjects(RF_NoFlags, false);
        for (int32 i = 0; i < Count; ++i) ASSERT_EQ(Reached(Objects[i]), Serial[i]) << "object " << i;
        // Each reached object was walked by exactly one task.
        EXPECT_EQ(GReachabilityHolderCalls, SerialReached);
    });
}

// Runs outside RunIsolated; EXPECT_DEATH runs the marking in a child process that must abort.
TEST_F(ReachabilityTest, AStreamWithAnUnknownTokenIsFatal) {
    UClass* Broken = MakeGCClass(u"GCBrokenStream");
    // A word the marker does not recognize; setting CLF_TokenStreamAssembled makes the class's
    // stream count as already built, so the bad word is reached during marking.
    Broken->ReferenceTokens.AppendToken(0xA00);
    Broken->ClassFlags |= CLF_TokenStreamAssembled;
    MakeCollectable(Broken, nullptr, u"Broken", RF_RootSet);
    EXPECT_DEATH(MarkReachableObjects(RF_NoFlags, true), "Unknown token");
}

namespace {
// Reports the object pointer of an FElement.
void ElementNativeReferences(const void* Value, FReferenceCollector& Collector) {
    // The struct function receives a const pointer, but the field is handed over by reference so
    // the collector can null it, as the test below checks for the pending-kill element.
    FElement* Element = static_cast<FElement*>(const_cast<void*>(Value));
    Collector.AddReferencedObject(Element->Object);
}
} // namespace

TEST_F(ReachabilityTest, NativeStructFunctionsReportTheirPointersAlsoAsLastTokenOfAnArray) {
    RunIsolated([&] {
        // Elements (an array of a struct traced by its native function) comes before Single, so an
        // empty array must hand the walk on to Single with the right returns.
        UScriptStruct* Native = MakeScriptStruct(u"GCNativeElement");
        Native->StructFlags |= SF_NativeReferences;
        AddProp(Native, K->ObjectProperty, u"Object", 8);
        Native->LinkProperties(false);
        UClass* Class = MakeGCClass(u"GCNativeElements");
        // Because registration is reversed, Elements ends up declared before Single, so the walk
        // must leave the Elements array frame and still reach Single.
        AddProp(Class, K->ObjectProperty, u"Single", L->Single);
        UGCTestProperty* Elements = AddStructArray(Class, u"Elements", L->Elements, Native, int32(sizeof(FElement)));
        // The element property's native function takes the place of the element's reflected
        // members.
        static_cast<UGCTestProperty*>(Elements->Inner)->NativeReferences = &ElementNativeReferences;
        AddProp(Class, K->ObjectProperty, u"Head", L->Nested);
        Class->BuildReferenceTokens();

        UGCTestObject* Empty = MakeCollectable(Class, nullptr, u"EmptyElements", RF_RootSet);
        UGCTestObject* AfterEmpty = MakeCollectable(C->Thing);
        Empty->Single = AfterEmpty;
        UGCTestObject* Full = MakeCollectable(Class, nullptr, u"FullElements", RF_RootSet);
        UGCTestObject* InElement = MakeCollectable(C->Thing);
        // Pending kill from creation; its slot in the element is expected to be cleared through
        // ElementNativeReferences.
        UGCTestObject* DoomedInElement = MakeCollectable(C->Thing, nullptr, nullptr, RF_PendingKill);
        UGCTestObject* AfterFull = MakeCollectable(C->Thing);
        Full->Elements = {FElement{0, InElement}, FElement{0, DoomedInElement}};
        Full->Single = AfterFull;

        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_TRUE(Reached(AfterEmpty));
        EXPECT_TRUE(Reached(InElement));
        EXPECT_TRUE(Reached(AfterFull));
        EXPECT_FALSE(Reached(DoomedInElement));
        EXPECT_EQ(Full->Elements[1].Object, nullptr);
    });
}

TEST_F(ReachabilityTest, TypeRecordsKeepTheirFieldsSupersAndDefaultObjects) {
    RunIsolated([&] {
        // A field / struct / class metaclass chain of its own, so the shared test metaclasses keep
        // their streams.
        UClass* FieldMeta = MakeGCClass(u"GCFieldMeta");
        FieldMeta->CastFlags = CASTCLASS_Field;
        UClass* StructMeta = MakeGCClass(u"GCStructMeta", FieldMeta);
        StructMeta->CastFlags = CASTCLASS_Field | CASTCLASS_Struct;
        UClass* ClassMeta = MakeGCClass(u"GCClassMeta", StructMeta);
        ClassMeta->CastFlags = CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class;
        UClass* PropertyMeta = MakeGCClass(u"GCPropertyMeta", FieldMeta);
        PropertyMeta->CastFlags = CASTCLASS_Field | CASTCLASS_Property | CASTCLASS_ObjectProperty;
        // Emits the object-system reference tokens for the private metaclass chain.
        EmitObjectSystemNativeReferenceTokens(FieldMeta, StructMeta, ClassMeta);

        // Super is not rooted; it can only be reached through Record's super link.
        UClass* Super = new UClass(EC_InternalConstructor, ClassMeta, RF_NoFlags, Pkg, FName(u"GCSuperRecord"));
        UClass* Record = new UClass(EC_InternalConstructor, ClassMeta, RF_RootSet, Pkg, FName(u"GCRecord"));
        Record->SetSuperStruct(Super);
        // The two properties hang off Record; First is reached through its Children link and
        // Second through First's Next link.
        UGCTestProperty* First = new UGCTestProperty(PropertyMeta, u"First", Record, 0, 8, 1);
        UGCTestProperty* Second = new UGCTestProperty(PropertyMeta, u"Second", Record, 8, 8, 1);
        // Reached only through Record's ClassDefaultObject pointer.
        UGCTestObject* Default = MakeCollectable(C->Thing, Pkg, u"Default__GCRecord");
        UGCTestObject* Referenced = MakeCollectable(C->Thing);
        UGCTestObject* NotReferenced = MakeCollectable(C->Thing);
        Record->ClassDefaultObject = Default;
        Record->ScriptObjectReferences.Add(Referenced);
        // These records are made with new directly, so they are added to the fixture's Collectable
        // list by hand, like objects made through MakeCollectable.
        for (UObject* Made : {static_cast<UObject*>(Super), static_cast<UObject*>(Record), static_cast<UObject*>(First),
                              static_cast<UObject*>(Second)}) {
            Collectable.Add(FWeakObjectPtr(Made));
        }

        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_TRUE(Reached(Super));
        EXPECT_TRUE(Reached(First)) << "Children";
        EXPECT_TRUE(Reached(Second)) << "Next";
        EXPECT_TRUE(Reached(Default));
        EXPECT_TRUE(Reached(Referenced));
        EXPECT_FALSE(Reached(NotReferenced));
        // Marking ends with the class metaclass's token stream assembled.
        EXPECT_TRUE(ClassMeta->HasAnyClassFlags(CLF_TokenStreamAssembled));
    });
}
