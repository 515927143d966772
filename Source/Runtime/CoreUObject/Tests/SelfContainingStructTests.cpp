// A struct that holds an array of itself (a tree node with its children): its elements must be
// laid out with the struct's final size, not with the size summed so far when the array was met.
#include "ReflectionTestHelpers.h"

#include "UObject/ArrayProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

using namespace ReflectionTest;

namespace SelfContainingStructTest {

class SelfContainingStruct : public ReflectionTestBase {
protected:
    // "Node": Children (an array of Node), then Value (int32) and Weight (double).
    UScriptStruct* MakeNode(const TCHAR* Name) {
        UScriptStruct* Node = MakeStruct<UScriptStruct>(UScriptStruct::StaticClass(), Name);
        // Properties join the front of the child list: the array is laid out first, while the
        // node's size is still 0.
        Keep(new UDoubleProperty(EC_CppProperty, UDoubleProperty::StaticClass(), FName(u"Weight"), Node, 0, CPF_None));
        Keep(new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), FName(u"Value"), Node, 0, CPF_None));
        Children = static_cast<UArrayProperty*>(
            Keep(new UArrayProperty(EC_CppProperty, UArrayProperty::StaticClass(), FName(u"Children"), Node, 0, CPF_None)));
        Keep(new UStructProperty(EC_CppProperty, UStructProperty::StaticClass(), FName(u"Children"), Children, 0, CPF_None, Node));
        Node->LinkProperties(true);
        return Node;
    }
    UProperty* Keep(UProperty* Property) {
        Owned.Add(Property);
        return Property;
    }
    UArrayProperty* Children = nullptr;
};

} // namespace SelfContainingStructTest

using namespace SelfContainingStructTest;

TEST_F(SelfContainingStruct, ArrayElementsTakeTheFinishedSize) {
    UScriptStruct* Node = MakeNode(u"SelfNode");
    ASSERT_NE(Children->Inner, nullptr);
    EXPECT_EQ(Node->StructSize, 32); // 16-byte array, int32, padding, double
    EXPECT_EQ(Node->StructAlignment, 8);
    EXPECT_EQ(Children->Inner->ElementSize, Node->GetStructStride());

    // A root with two children, each written and read back through the element layout: with a
    // wrong element size the children would overlap (and run past their storage).
    TArray<uint8> Root;
    Root.AddZeroed(Node->GetStructStride());
    Node->ConstructValues(Root.GetData());
    UProperty* Value = Node->FindPropertyNamed(FName(u"Value"));
    FScriptArrayHelper Kids(Children->Inner, Children->ValueAddressIn(Root.GetData()));
    Kids.AddValues(2);
    for (int32 Index = 0; Index < 2; ++Index) *Value->ValueAddressIn<int32>(Kids.GetRawPtr(Index)) = 10 + Index;
    EXPECT_EQ(*Value->ValueAddressIn<int32>(Kids.GetRawPtr(0)), 10);
    EXPECT_EQ(*Value->ValueAddressIn<int32>(Kids.GetRawPtr(1)), 11);
    FScriptArrayHelper Grandchildren(Children->Inner, Children->ValueAddressIn(Kids.GetRawPtr(1)));
    EXPECT_EQ(Grandchildren.Num(), 0);
    Node->DestructValues(Root.GetData());
}
