/*
 * Checks how container properties hand each element to their inner property's
 * InstanceSubobjectValues, and which default element travels with it. UInstancingRecorder takes
 * the place of the inner property and logs each call as "value:default", using -1 when no default
 * arrives. Each test attaches recorders to an array, a map or a script struct, links the outer
 * property's value layout, calls InstanceSubobjectValues on the outer property, and then compares
 * the logs. Arrays pair elements with defaults by index, maps by key, and structs by member within
 * each static-array element. Members without an instancing flag are never visited.
 */
#include "ReflectionTestHelpers.h"

#include "Containers/Map.h"
#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"
#include "UObject/StructProperty.h"

using namespace ReflectionTest;

namespace {

// Records the (value, default) pairs it is asked to instance, as int32 values (-1: no default).
class UInstancingRecorder : public UTestProperty {
public:
    using UTestProperty::UTestProperty;
    // Data and DefaultData are read as int32, so recorders only appear where the elements are
    // 4-byte integers.
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject*, FObjectInstancingGraph*) override {
        Calls.Add(FString::Printf(u"%d:%d", *static_cast<int32*>(Data), DefaultData ? *static_cast<const int32*>(DefaultData) : -1));
    }
    // One "value:default" entry per call, in call order.
    TArray<FString> Calls;
};

class ContainerInstancingTest : public ReflectionTestBase {
protected:
    // Creates a recorder owned by Owner with the given flags and offset, and records it in Owned
    // along with the other test objects.
    UInstancingRecorder* Recorder(UField* Owner, const TCHAR* Name, uint64 Flags, int32 Offset = 0) {
        auto* New = new UInstancingRecorder(M->IntProperty, Name, Owner, Flags, 4, 4, Offset);
        New->bHoldsReference = true;
        Owned.Add(New);
        return New;
    }
    template <typename T>
    T* Container(UClass* Kind, const TCHAR* Name) {
        // Each container gets its own fresh owner struct, named Inst0, Inst1 and so on from Count,
        // so owner names never repeat within a test.
        T* New = new T(EC_CppProperty, Kind, FName(Name), MakeStruct(M->Struct, *FString::Printf(u"Inst%d", Count++)), 0, CPF_None);
        Owned.Add(New);
        return New;
    }
    // Turns literals into an FString array for direct comparison with a recorder's Calls.
    static TArray<FString> Expect(std::initializer_list<const TCHAR*> Items) {
        TArray<FString> Out;
        for (const TCHAR* Item : Items) Out.Add(FString(Item));
        return Out;
    }
    // Plain int32 elements: copied by bytes, so pairs keep their values.
    static uint64 PlainIntFlags() { return CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor; }
    int32 Count = 0;
};

} // namespace

TEST_F(ContainerInstancingTest, ArraysPassMatchingDefaultElements) {
    UArrayProperty* Array = Container<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, u"Array");
    UInstancingRecorder* Inner = Recorder(Array, u"Inner", CPF_InstancedReference | PlainIntFlags());
    FArchive Ar;
    // The value layout is linked from the inner property before any instancing call, as in every
    // test here.
    Array->LinkValueLayout(Ar);
    TArray<int32> Value = {1, 2, 3};
    const TArray<int32> Defaults = {10, 20};
    // Value has three elements and Defaults two: elements 0 and 1 get the default at the same
    // index, and element 2 gets none, logged as -1.
    Array->InstanceSubobjectValues(&Value, &Defaults, nullptr, nullptr);
    EXPECT_EQ(Inner->Calls, Expect({u"1:10", u"2:20", u"3:-1"}));
    Inner->Calls.Empty();
    // Once the instanced flag is cleared, the inner property no longer qualifies and the array
    // visits no element.
    Inner->PropertyFlags &= ~uint64(CPF_InstancedReference);
    Array->InstanceSubobjectValues(&Value, &Defaults, nullptr, nullptr);
    EXPECT_EQ(Inner->Calls.Num(), 0);  // nothing instanced inside
}

TEST_F(ContainerInstancingTest, MapsPassTheDefaultPairOfTheSameKey) {
    UMapProperty* Map = Container<UMapProperty>(CompoundPropertyClasses().MapProperty, u"Map");
    UInstancingRecorder* Key = Recorder(Map, u"Key", PlainIntFlags(), 0);
    // Only the value recorder is flagged as containing instanced references, so the key recorder
    // should never be called.
    UInstancingRecorder* Value = Recorder(Map, u"Value", CPF_ContainsInstancedReference | PlainIntFlags(), 1);
    FArchive Ar;
    Map->LinkValueLayout(Ar);
    TMap<int32, int32> Pairs, Defaults;
    Pairs.Add(1, 100);
    Pairs.Add(2, 200);
    Defaults.Add(2, 20);
    // Key 1 has no default pair and logs "100:-1"; key 2 finds the default pair with the same key
    // and logs "200:20".
    Map->InstanceSubobjectValues(&Pairs, &Defaults, nullptr, nullptr);
    EXPECT_EQ(Key->Calls.Num(), 0);  // the key holds no instanced references
    EXPECT_EQ(Value->Calls, Expect({u"100:-1", u"200:20"}));
}

TEST_F(ContainerInstancingTest, StructsPassTheirInstancedMembers) {
    UScriptStruct* Struct = MakeStruct<UScriptStruct>(M->ScriptStruct, u"InstancingStruct");
    UInstancingRecorder* Plain = Recorder(Struct, u"Plain", CPF_None);
    UInstancingRecorder* Instanced = Recorder(Struct, u"Instanced", CPF_InstancedReference);
    Struct->LinkProperties(true);
    UStructProperty* Property = new UStructProperty(EC_CppProperty, CompoundPropertyClasses().StructProperty, FName(u"Member"),
                                                    MakeStruct(M->Struct, u"InstancingHolder"), 0, CPF_None, Struct);
    Owned.Add(Property);
    // ArrayDim 2 makes the member a static array of two struct elements, each visited in turn.
    Property->ArrayDim = 2;
    FArchive Ar;
    Property->LinkValueLayout(Ar);
    // Two elements of {Instanced, Plain}.
    int32 Value[4] = {1, 2, 3, 4};
    const int32 Defaults[4] = {10, 20, 30, 40};
    Property->InstanceSubobjectValues(Value, Defaults, nullptr, nullptr);
    // Instanced is the first int of each element, so it sees values 1 and 3 with defaults 10 and
    // 30; Plain has no instancing flag and is skipped.
    EXPECT_EQ(Instanced->Calls, Expect({u"1:10", u"3:30"}));
    EXPECT_EQ(Plain->Calls.Num(), 0);
    Instanced->Calls.Empty();
    // Without DefaultData, every call logs -1 as its default.
    Property->InstanceSubobjectValues(Value, nullptr, nullptr, nullptr);
    EXPECT_EQ(Instanced->Calls, Expect({u"1:-1", u"3:-1"}));
}
