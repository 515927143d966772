// Object references of every reference kind sent over the network: the element's object goes
// through the package map's object slot with the property's class, and what the map answers is
// stored back in the element's own form.
#include "ObjectTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/CoreNet.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/UniqueObjectIdTable.h"

#include <string>

using namespace ObjectTest;

// Records what the properties hand it and answers with a chosen object and result.
class UObjectNetRecordingMap : public UPackageMap {
    DECLARE_OBJECT_CLASS(UObjectNetRecordingMap, UPackageMap)
public:
    // When saving, the map records the object; when loading, it replaces the object with Answer.
    // Either way it records the class it was given and returns bSucceeds, so a test can check each
    // direction.
    bool SerializeObjectReference(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID*) override {
        ExpectedClass = Class;
        if (Ar.IsSaving()) {
            Sent = Object;
        } else {
            Object = Answer;
        }
        return bSucceeds;
    }
    UClass* ExpectedClass = nullptr;
    UObject* Sent = nullptr;
    UObject* Answer = nullptr;
    // Returned from every call, which lets a test make the map fail.
    bool bSucceeds = true;
};
IMPLEMENT_OBJECT_CLASS(UObjectNetRecordingMap, u"/Script/ObjectTest", CLF_None) {}

namespace ObjectPropertyNetworkTest {

// Converts an object's name to ASCII for a gtest failure message, replacing each character above
// 127 with '?'.
std::string NetReferenceNameOf(const UObject* Object) {
    const FString Name = Object->GetFName().ToString();
    std::string Out;
    for (int32 i = 0; i < Name.Len(); ++i) Out += char((*Name)[i] < 128 ? (*Name)[i] : u'?');
    return Out;
}

// Storage for one element of each reference kind; the properties address these members by offset.
struct FNetReferenceValues {
    UObject* Object = nullptr;
    FWeakObjectPtr Weak;
    FLazyObjectPtr Lazy;
};

class ObjectPropertyNetwork : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        Map = NewObject<UObjectNetRecordingMap>(GetTransientPackageObject());
        Owned.Add(Map);
        // A script struct acts as the owner of the properties built in the tests.
        Owner = static_cast<UStruct*>(Make(UScriptStruct::StaticClass(), nullptr, u"NetReferenceOwner"));
        Target = Make(C->Thing, nullptr, u"NetTarget");
        Other = Make(C->Thing, nullptr, u"NetOther");
    }
    template <typename TKind>
    TKind* AddReference(const TCHAR* Name, int32 Offset) {
        // Each property points at Offset in FNetReferenceValues and restricts values to the Thing
        // class, which is the class the map should receive.
        TKind* Made = new TKind(EC_CppProperty, TKind::StaticClass(), FName(Name), Owner, Offset, CPF_None, C->Thing);
        Owned.Add(Made);
        return Made;
    }
    UObjectNetRecordingMap* Map = nullptr;
    UStruct* Owner = nullptr;
    UObject* Target = nullptr;
    UObject* Other = nullptr;
};

TEST_F(ObjectPropertyNetwork, EveryReferenceKindTravelsThroughTheMapsObjectSlot) {
    FNetReferenceValues Values;
    UObjectPropertyBase* Kinds[] = {
        AddReference<UObjectProperty>(u"NetObject", int32(offsetof(FNetReferenceValues, Object))),
        AddReference<UWeakObjectProperty>(u"NetWeak", int32(offsetof(FNetReferenceValues, Weak))),
        AddReference<ULazyObjectProperty>(u"NetLazy", int32(offsetof(FNetReferenceValues, Lazy))),
    };
    for (UObjectPropertyBase* Kind : Kinds) {
        void* Element = Kind->ValueAddressIn(&Values);
        // Stores Target in the element's own form: a raw, weak or lazy pointer.
        Kind->SetObjectValue(Element, Target);
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        // Cleared so the check below shows that this call set it.
        Map->ExpectedClass = nullptr;
        EXPECT_TRUE(Kind->SerializeItemForNetwork(Writer, Map, Element)) << NetReferenceNameOf(Kind);
        EXPECT_EQ(Map->Sent, Target);
        // The map receives the property's class.
        EXPECT_EQ(Map->ExpectedClass, C->Thing);
        // Sending keeps the value.
        EXPECT_EQ(Kind->GetObjectValue(Element), Target);

        // On loading, the element takes the map's answer, so it now holds Other whatever the bytes
        // say.
        Map->Answer = Other;
        FMemoryReader Reader(Bytes);
        EXPECT_TRUE(Kind->SerializeItemForNetwork(Reader, Map, Element));
        EXPECT_EQ(Kind->GetObjectValue(Element), Other) << NetReferenceNameOf(Kind);

        // The map's failure is the property's; whatever the map left is stored.
        Map->bSucceeds = false;
        Map->Answer = nullptr;
        FMemoryReader Failing(Bytes);
        EXPECT_FALSE(Kind->SerializeItemForNetwork(Failing, Map, Element));
        EXPECT_EQ(Kind->GetObjectValue(Element), nullptr);
        Map->bSucceeds = true;
    }
    // Empties the unique object id table that lazy references use, so later tests start without
    // these ids.
    FUniqueObjectIdTable::Get().RemoveAllObjectIds();
}

TEST_F(ObjectPropertyNetwork, TheBaseMapRefusesAndInterfacesAreNeverSent) {
    UPackageMap* Base = static_cast<UPackageMap*>(Make(UPackageMap::StaticClass(), nullptr, u"NetBaseMap"));
    FNetReferenceValues Values;
    UObjectProperty* Plain = AddReference<UObjectProperty>(u"NetPlain", int32(offsetof(FNetReferenceValues, Object)));
    Values.Object = Target;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // The base map refuses, so the property fails, nothing is written and the value is kept.
    EXPECT_FALSE(Plain->SerializeItemForNetwork(Writer, Base, &Values.Object));
    EXPECT_EQ(Bytes.Num(), 0);
    EXPECT_EQ(Values.Object, Target);

    // Zeroed storage sized like an interface value.
    uint8 InterfaceValue[16] = {};
    auto* Interface = new UInterfaceProperty(EC_CppProperty, UInterfaceProperty::StaticClass(), FName(u"NetInterface"), Owner,
                                             0, CPF_None, C->Thing);
    Owned.Add(Interface);
    // The interface property refuses network serialization without calling the map, so Sent stays
    // null.
    EXPECT_FALSE(Interface->SerializeItemForNetwork(Writer, Map, InterfaceValue));
    EXPECT_EQ(Map->Sent, nullptr);
}

} // namespace ObjectPropertyNetworkTest
