// What the property kinds' own descriptions keep alive: each kind's class reports the objects
// its description refers to through its reference collector and its reference tokens, so a
// class, struct, enumeration or inner property stays as long as a property refers to it.
#include "GarbageCollectionTestHelpers.h"

#include "UObject/ArrayProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/MapProperty.h"
#include "UObject/MetaData.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/ReferenceTokenStream.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/StructProperty.h"

#include <string>

using namespace GCTest;

namespace PropertyClassReferenceTest {

// Records the slots reported, in order.
class FSlotRecorder : public FReferenceCollector {
public:
    bool SkipsArchetypeReferences() const override { return false; }
    bool SkipsTransientObjects() const override { return false; }
    void SetMayClearReferences(bool) override {}
    void SetReportingProperty(const UProperty*) override {}
    const UProperty* GetReportingProperty() const override { return nullptr; }
    void ReportReference(UObject*& Slot, const UObject*, const UProperty*) override { Slots.Add(&Slot); }
    TArray<UObject**> Slots;
};

std::string NarrowText(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

template <typename TMember>
UObject** SlotOf(TMember*& Member) {
    return reinterpret_cast<UObject**>(&Member);
}

// Whether the finished stream of Class holds an object token at Offset.
bool HasObjectTokenAt(UClass* Class, int32 Offset) {
    Class->BuildReferenceTokens();
    const FObjectReferenceTokens& Stream = Class->ReferenceTokens;
    for (int32 Index = 0; Index < Stream.Num(); ++Index) {
        const uint32 Word = Stream[Index];
        if (FObjectReferenceTokens::KindOf(Word) == EReferenceTokenKind::Object &&
            int32(FObjectReferenceTokens::OffsetOf(Word)) == Offset) {
            return true;
        }
        if (Word == FObjectReferenceTokens::EndOfStreamToken) break;
        Index += FObjectReferenceTokens::DataWordsOf(FObjectReferenceTokens::KindOf(Word));
    }
    return false;
}

template <typename TProperty, typename TMember>
int32 OffsetIn(TProperty* Property, TMember*& Member) {
    return int32(reinterpret_cast<uint8*>(&Member) - reinterpret_cast<uint8*>(static_cast<UObject*>(Property)));
}

class PropertyClassReferences : public GarbageCollectionTestBase {
protected:
    template <typename T, typename... ArgTypes>
    T* AddKind(UStruct* Owner, const TCHAR* Name, ArgTypes... Args) {
        T* New = new T(EC_CppProperty, T::StaticClass(), FName(Name), Owner, 0, CPF_None, Args...);
        Owned.Add(New);
        return New;
    }
    TArray<UObject**> Collect(UProperty* Property) {
        FSlotRecorder Recorder;
        FReferenceCollectorFn Collector = Property->GetClass()->ReferenceCollectorFn;
        if (Collector) Collector(Property, Recorder);
        return Recorder.Slots;
    }
};

} // namespace PropertyClassReferenceTest

using namespace PropertyClassReferenceTest;

TEST_F(PropertyClassReferences, CollectorsAndTokensReportTheDescribedObjects) {
    UStruct* Owner = MakeHolderStruct(u"KindReferenceOwner");
    UObjectProperty* Object = AddKind<UObjectProperty>(Owner, u"Object", C->Thing);
    UClassProperty* Class = AddKind<UClassProperty>(Owner, u"Class", C->Thing);
    UWeakObjectProperty* Weak = AddKind<UWeakObjectProperty>(Owner, u"Weak", C->Thing);
    ULazyObjectProperty* Lazy = AddKind<ULazyObjectProperty>(Owner, u"Lazy", C->Thing);
    UAssetObjectProperty* Asset = AddKind<UAssetObjectProperty>(Owner, u"Asset", C->Thing);
    UAssetClassProperty* AssetClass = AddKind<UAssetClassProperty>(Owner, u"AssetClass", C->Thing);
    UInterfaceProperty* Interface = AddKind<UInterfaceProperty>(Owner, u"Interface", C->Thing);
    UByteProperty* Byte = new UByteProperty(EC_CppProperty, UByteProperty::StaticClass(), FName(u"Byte"), Owner, 0, CPF_None,
                                            nullptr);
    Owned.Add(Byte);

    // Collector order as described: the meta class first for the class kinds.
    struct FCase {
        UProperty* Property;
        TArray<UObject**> Expected;
    };
    const FCase Cases[] = {
        {Object, {SlotOf(Object->PropertyClass)}},
        {Class, {SlotOf(Class->MetaClass), SlotOf(Class->PropertyClass)}},
        {Weak, {SlotOf(Weak->PropertyClass)}},
        {Lazy, {SlotOf(Lazy->PropertyClass)}},
        {Asset, {SlotOf(Asset->PropertyClass)}},
        {AssetClass, {SlotOf(AssetClass->MetaClass), SlotOf(AssetClass->PropertyClass)}},
        {Interface, {}},
        {Byte, {SlotOf(Byte->Enum)}},
    };
    for (const FCase& Case : Cases) {
        const TArray<UObject**> Reported = Collect(Case.Property);
        EXPECT_TRUE(Reported == Case.Expected) << NarrowText(Case.Property->GetClass()->GetFName().ToString());
    }
    // The interface class and the delegates' signature functions reach the collector only
    // through the token stream.
    UDelegateProperty* Delegate = AddKind<UDelegateProperty>(Owner, u"Delegate", nullptr);
    UMulticastDelegateProperty* Multicast = AddKind<UMulticastDelegateProperty>(Owner, u"Multicast", nullptr);
    for (UClass* Kind : {UInterfaceProperty::StaticClass(), UDelegateProperty::StaticClass(),
                         UMulticastDelegateProperty::StaticClass()}) {
        EXPECT_EQ(Kind->ReferenceCollectorFn, &CollectNoReferences);
        EXPECT_EQ(Kind->GetSuperClass(), UProperty::StaticClass());
    }
    EXPECT_TRUE(UDelegateProperty::StaticClass()->HasAnyCastFlag(CASTCLASS_DelegateProperty));
    EXPECT_TRUE(UMulticastDelegateProperty::StaticClass()->HasAnyCastFlag(CASTCLASS_MulticastDelegateProperty));
    // The creation path (loading) gives the registered kinds their value sizes.
    auto* Made = NewObject<UMulticastDelegateProperty>(Pkg, UMulticastDelegateProperty::StaticClass(), FName(u"MadeMulticast"));
    Owned.Add(Made);
    EXPECT_EQ(Made->ElementSize, 16);
    EXPECT_EQ(Made->ArrayDim, 1);
    EXPECT_TRUE(HasObjectTokenAt(UDelegateProperty::StaticClass(), OffsetIn(Delegate, Delegate->SignatureFunction)));
    EXPECT_TRUE(HasObjectTokenAt(UMulticastDelegateProperty::StaticClass(), OffsetIn(Multicast, Multicast->SignatureFunction)));

    // Tokens: the object base adds PropertyClass once for the whole family; the class kinds add
    // their meta class; containers and structs their inner descriptions.
    EXPECT_TRUE(HasObjectTokenAt(UObjectPropertyBase::StaticClass(), OffsetIn(Object, Object->PropertyClass)));
    EXPECT_TRUE(HasObjectTokenAt(ULazyObjectProperty::StaticClass(), OffsetIn(Lazy, Lazy->PropertyClass)));
    EXPECT_TRUE(HasObjectTokenAt(UClassProperty::StaticClass(), OffsetIn(Class, Class->MetaClass)));
    EXPECT_TRUE(HasObjectTokenAt(UAssetClassProperty::StaticClass(), OffsetIn(AssetClass, AssetClass->MetaClass)));
    EXPECT_TRUE(HasObjectTokenAt(UInterfaceProperty::StaticClass(), OffsetIn(Interface, Interface->InterfaceClass)));
    EXPECT_TRUE(HasObjectTokenAt(UByteProperty::StaticClass(), OffsetIn(Byte, Byte->Enum)));
    EXPECT_FALSE(HasObjectTokenAt(UObjectProperty::StaticClass(), OffsetIn(Class, Class->MetaClass)));
}

// A class that only a property's description refers to is reached through it, and only then.
TEST_F(PropertyClassReferences, APropertyReachesItsClasses) {
    RunIsolated([&] {
        UClass* Meta = ObjectTest::MakeClass(C->Class, u"ReachedAsMeta", C->Object);
        UClass* Plain = ObjectTest::MakeClass(C->Class, u"ReachedAsPropertyClass", C->Object);
        // Hand-made class records start rooted; these two must be reached or not on their own.
        Meta->RemoveFromRoot();
        Plain->RemoveFromRoot();
        UStruct* Owner = MakeHolderStruct(u"ReachingOwner");
        auto* Property = new UAssetClassProperty(EC_CppProperty, UAssetClassProperty::StaticClass(), FName(u"Reaching"), Owner, 0,
                                                 CPF_None, Meta);
        Property->PropertyClass = Plain;
        Property->AddToRoot();
        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_FALSE(Meta->HasAnyFlags(RF_Unreachable));
        EXPECT_FALSE(Plain->HasAnyFlags(RF_Unreachable));
        Property->MetaClass = nullptr;
        Property->PropertyClass = nullptr;
        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_TRUE(Meta->HasAnyFlags(RF_Unreachable));
        EXPECT_TRUE(Plain->HasAnyFlags(RF_Unreachable));

        // A redirector keeps its destination the same way.
        UGCTestObject* Destination = MakeCollectable(C->Thing, nullptr, u"RedirectedTo");
        auto* Redirector = NewObject<UObjectRedirector>(Pkg, UObjectRedirector::StaticClass(), FName(u"Redirecting"), RF_RootSet);
        Redirector->DestinationObject = Destination;
        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_FALSE(Destination->HasAnyFlags(RF_Unreachable));

        // A package keeps its metadata object, and only while it holds it.
        UPackage* Holder = ObjectTest::NewTestPackage(u"/Game/MetaDataHolder");
        Holder->AddToRoot();
        auto* PackageMeta = NewObject<UMetaData>(Holder, UMetaData::StaticClass(), FName(u"HeldMeta"));
        Holder->MetaData = PackageMeta;
        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_FALSE(PackageMeta->HasAnyFlags(RF_Unreachable));
        Holder->MetaData = nullptr;
        MarkReachableObjects(RF_NoFlags, true);
        EXPECT_TRUE(PackageMeta->HasAnyFlags(RF_Unreachable));
    });
}
