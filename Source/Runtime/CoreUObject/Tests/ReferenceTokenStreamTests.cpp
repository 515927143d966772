/*
 * Checks the word sequences that classes, structs and properties emit into reference token
 * streams. A class stream holds its super's words first, then its own members in declaration
 * order, then an end word; the root class emits just its class and outer tokens. Struct arrays
 * open a frame with a stride and a skip word, and the last token of an element carries the return
 * count that closes one or more frames. Native struct and class functions appear as a token
 * followed by two pointer words, and SetClassFunctionToken overwrites an existing class-function
 * token in place. Malformed descriptions must abort with specific messages.
 */
#include "GarbageCollectionTestHelpers.h"

using namespace GCTest;
using K_ = EReferenceTokenKind;

namespace {

class ReferenceTokenStreamTest : public GarbageCollectionTestBase {
protected:
    // A struct with one object pointer at offset 8 (FElement), linked.
    UScriptStruct* ElementStruct() {
        // The Object pointer sits at offset 8, matching FElement's layout.
        UScriptStruct* S = MakeScriptStruct(u"GCElement");
        AddProp(S, K->ObjectProperty, u"Object", 8);
        S->LinkProperties(false);
        return S;
    }
};

// Each function is distinct so its address can be told apart when read back from a stream; the
// bodies do nothing.
void CollectNothingA(UObject*, FReferenceCollector&) {}
void CollectNothingB(UObject*, FReferenceCollector&) {}
void StructReferencesNothing(const void*, FReferenceCollector&) {}

} // namespace

TEST_F(ReferenceTokenStreamTest, RootClassStreamIsItsClassAndOuterTokensThenTheEnd) {
    // A class with no super, so its stream is the root case.
    UClass* Root = ObjectTest::MakeClass(C->Class, u"GCRootOnly", nullptr, 3000, 0);
    Root->BuildReferenceTokens();
    const TArray<uint32> W = Words(Root->ReferenceTokens);
    // The three words are the class token, the outer token of kind KeptObject (which is why outers
    // survive marking) and the end word.
    ASSERT_EQ(W.Num(), 3);
    EXPECT_EQ(FObjectReferenceTokens::KindOf(W[0]), K_::Object);
    EXPECT_EQ(FObjectReferenceTokens::KindOf(W[1]), K_::KeptObject);
    EXPECT_EQ(W[2], 0x900u);
    EXPECT_TRUE(Root->HasAnyClassFlags(CLF_TokenStreamAssembled));
    // The offsets name the class and outer members of every object.
    UGCTestObject* Inner = MakeCollectable(C->Thing, Pkg, u"Probe");
    const uint8* Base = reinterpret_cast<const uint8*>(Inner);
    // Reading the live object at each token's offset yields its class and its outer.
    EXPECT_EQ(*reinterpret_cast<UClass* const*>(Base + FObjectReferenceTokens::OffsetOf(W[0])), C->Thing);
    EXPECT_EQ(*reinterpret_cast<UObject* const*>(Base + FObjectReferenceTokens::OffsetOf(W[1])), Pkg);

    // Building again changes nothing.
    Root->BuildReferenceTokens();
    EXPECT_EQ(Words(Root->ReferenceTokens), W);
}

// Derived's stream must begin with Base's words and then continue with Derived's own members.
TEST_F(ReferenceTokenStreamTest, SubclassStreamIsTheSupersTokensThenItsOwnInDeclarationOrder) {
    UClass* Base = MakeGCClass(u"GCOrderBase");
    AddProp(Base, K->ObjectProperty, u"BaseRef", 200);
    UClass* Derived = MakeGCClass(u"GCOrderDerived", Base);
    // Registration adds in reverse declaration order: First is declared first.
    AddProp(Derived, K->ObjectProperty, u"Second", 320);
    AddProp(Derived, K->WeakObjectProperty, u"WeakOne", 312);
    // Plain and WeakOne emit nothing, so the result has six words: two root tokens, BaseRef,
    // First, Second and the end word.
    AddProp(Derived, K->OtherProperty, u"Plain", 304);
    AddProp(Derived, K->ObjectProperty, u"First", 296);
    Derived->BuildReferenceTokens();
    // Building the subclass assembles the super's stream first.
    EXPECT_TRUE(Base->HasAnyClassFlags(CLF_TokenStreamAssembled));
    const TArray<uint32> RootWords = Words(C->Object->ReferenceTokens);
    const TArray<uint32> W = Words(Derived->ReferenceTokens);
    ASSERT_EQ(W.Num(), 6);
    EXPECT_EQ(W[0], RootWords[0]);
    EXPECT_EQ(W[1], RootWords[1]);
    EXPECT_EQ(W[2], Token(200, K_::Object));
    EXPECT_EQ(W[3], Token(296, K_::Object));
    EXPECT_EQ(W[4], Token(320, K_::Object));
    EXPECT_EQ(W[5], 0x900u);
}

TEST_F(ReferenceTokenStreamTest, PropertyKindsEmitTheDocumentedWords) {
    UStruct* Owner = MakeStruct(M->Struct, u"GCKinds");
    struct FCase {
        const char* Name;
        UProperty* Property;
        TArray<uint32> Expected;
    };
    UGCTestProperty* FixedObjects = AddProp(Owner, K->ObjectProperty, u"Fixed", 40, 8, 3);
    UGCTestProperty* Interface = AddProp(Owner, K->InterfaceProperty, u"Iface", 48, 16);
    UGCTestProperty* InterfaceArray = AddProp(Owner, K->ArrayProperty, u"Ifaces", 64, 16);
    InterfaceArray->Inner = MakeInner(K->InterfaceProperty, InterfaceArray, 16);
    UGCTestProperty* ObjectArray = AddProp(Owner, K->ArrayProperty, u"Objects", 80, 16);
    ObjectArray->Inner = MakeInner(K->ObjectProperty, ObjectArray, 8);
    UGCTestProperty* PlainArray = AddProp(Owner, K->ArrayProperty, u"Names", 96, 16);
    PlainArray->Inner = MakeInner(K->OtherProperty, PlainArray, 8);
    UGCTestProperty* WeakArray = AddProp(Owner, K->ArrayProperty, u"Weaks", 112, 16);
    WeakArray->Inner = MakeInner(K->WeakObjectProperty, WeakArray, 8);
    UGCTestProperty* EmptyMap = AddProp(Owner, K->MapProperty, u"PlainMap", 128, 80);
    UGCTestProperty* ObjectMap = AddProp(Owner, K->MapProperty, u"ObjectMap", 208, 80);
    ObjectMap->bMapHoldsReferences = true;
    UGCTestProperty* Weak = AddProp(Owner, K->WeakObjectProperty, u"Weak", 288);

    // A map with references is emitted as a serialized-property token followed by the property's
    // address split into low and high 32-bit words.
    TArray<uint32> MapWords = {Token(208 + 1000, K_::SerializedProperty), uint32(UPTRINT(ObjectMap)),
                               uint32(UPTRINT(ObjectMap) >> 32)};
    // The interface value emits only an Object token for its object half, while the plain, weak
    // and reference-free map cases emit nothing.
    const FCase Cases[] = {
        {"static array of three objects at 0x28", FixedObjects, {0x28500, 8, 3, 0x28101}},
        {"interface value: object half", Interface, {Token(48 + 1000, K_::Object)}},
        {"array of interfaces", InterfaceArray, {Token(64 + 1000, K_::StructArray), 16, 0x200, 0x101}},
        {"array of objects", ObjectArray, {Token(80 + 1000, K_::ObjectArray)}},
        {"array of plain values", PlainArray, {}},
        {"array of weak pointers", WeakArray, {}},
        {"map without object references", EmptyMap, {}},
        {"map with object references", ObjectMap, MapWords},
        {"weak pointer", Weak, {}},
    };
    for (const FCase& Case : Cases) {
        FObjectReferenceTokens Stream;
        // The static array case is checked at base 0, the others at base 1000.
        Case.Property->EmitGarbageCollectionTokens(&Stream, Case.Property == FixedObjects ? 0 : 1000);
        EXPECT_EQ(Words(Stream), Case.Expected) << Case.Name;
    }
}

TEST_F(ReferenceTokenStreamTest, StructArraysCarryTheirSkipWordAndReturns) {
    UScriptStruct* Element = ElementStruct();

    // As the last member of a class: the element token ends the array (return count 1).
    UClass* Single = MakeGCClass(u"GCStructArrayLast");
    AddStructArray(Single, u"Elements", 100, Element, 16);
    Single->BuildReferenceTokens();
    const TArray<uint32> W = Words(Single->ReferenceTokens);
    // Seven words: two root tokens, the array token, the stride, the skip word, the element's
    // object token and the end word.
    ASSERT_EQ(W.Num(), 7);
    EXPECT_EQ(W[2], Token(100, K_::StructArray));
    EXPECT_EQ(W[3], 16u);
    EXPECT_EQ(W[4], 0x200u);
    // The element's object at offset 8 carries one return, which closes the array frame.
    EXPECT_EQ(W[5], 0x8101u);
    EXPECT_EQ(W[6], 0x900u);

    // Nested: the inner array is the last member of the outer array's element. The shared last
    // token ends both frames.
    UScriptStruct* Outer = MakeScriptStruct(u"GCOuterElement");
    AddStructArray(Outer, u"Inner", 8, Element, 16);
    AddProp(Outer, K->ObjectProperty, u"Head", 0);
    Outer->LinkProperties(false);
    FObjectReferenceTokens Stream;
    UStruct* Holder = MakeStruct(M->Struct, u"GCNestedHolder");
    AddStructArray(Holder, u"Nested", 24, Outer, 24)->EmitGarbageCollectionTokens(&Stream, 0);
    // Head is declared first and so precedes the inner array; the inner element's object token
    // carries two returns, which close the inner frame and then the outer one.
    const TArray<uint32> Expected = {Token(24, K_::StructArray), 24, /*outer skip*/ (6u << 8) | 1,
                                     Token(0, K_::Object),       Token(8, K_::StructArray), 16,
                                     /*inner skip*/ 0x200,       Token(8, K_::Object, 2)};
    EXPECT_EQ(Words(Stream), Expected);
}

TEST_F(ReferenceTokenStreamTest, StructsEmitTheirMembersOrTheirNativeFunction) {
    // A struct value with two object members, as a static array of two.
    UScriptStruct* Pair = MakeScriptStruct(u"GCPair");
    AddProp(Pair, K->ObjectProperty, u"B", 8);
    AddProp(Pair, K->ObjectProperty, u"A", 0);
    Pair->LinkProperties(false);
    UStruct* Holder = MakeStruct(M->Struct, u"GCStructHolder");
    UGCTestProperty* Value = AddProp(Holder, K->StructProperty, u"Value", 32, 16, 2);
    Value->Struct = Pair;
    FObjectReferenceTokens Stream;
    Value->EmitGarbageCollectionTokens(&Stream, 0);
    // The static array of two, with a 16-byte stride, wraps Pair's members in declaration order A
    // then B; the last one carries the return.
    const TArray<uint32> Members = {Token(32, K_::FixedArray), 16, 2, Token(32, K_::Object), Token(40, K_::Object, 1)};
    EXPECT_EQ(Words(Stream), Members);

    // A native reference function wins, even without reflected references.
    UScriptStruct* Native = MakeScriptStruct(u"GCNativeRefs");
    // The native struct has no reflected properties, yet its function is still emitted.
    Native->StructFlags |= SF_NativeReferences;
    Value->Struct = Native;
    Value->NativeReferences = &StructReferencesNothing;
    Stream.Empty();
    Value->EmitGarbageCollectionTokens(&Stream, 0);
    const void* Function = reinterpret_cast<const void*>(&StructReferencesNothing);
    const TArray<uint32> NativeWords = {Token(32, K_::FixedArray), 16, 2, Token(32, K_::StructFunction, 1),
                                        uint32(UPTRINT(Function)), uint32(UPTRINT(Function) >> 32)};
    EXPECT_EQ(Words(Stream), NativeWords);
    // ReadPointer(4) rebuilds the function address from the two words that follow the
    // struct-function token at index 3.
    EXPECT_EQ(Stream.ReadPointer(4), Function);
}

TEST_F(ReferenceTokenStreamTest, ArraysClosedAfterAPointerTokenNeverTouchThePointerWords) {
    // An array of structs whose only member is a native-reference struct: the element's last
    // token has pointer words after it, and the return belongs on the token.
    UScriptStruct* Native = MakeScriptStruct(u"GCNativeElement");
    Native->StructFlags |= SF_NativeReferences;
    AddProp(Native, K->ObjectProperty, u"Object", 0);
    Native->LinkProperties(false);
    UStruct* Holder = MakeStruct(M->Struct, u"GCNativeArrayHolder");
    UGCTestProperty* Array = AddStructArray(Holder, u"Natives", 8, Native, 16);
    static_cast<UGCTestProperty*>(Array->Inner)->NativeReferences = &StructReferencesNothing;
    FObjectReferenceTokens Stream;
    Array->EmitGarbageCollectionTokens(&Stream, 0);
    // Six words: array token, stride, skip word, function token and two pointer words.
    ASSERT_EQ(Stream.Num(), 6);
    EXPECT_EQ(Stream[3], Token(0, K_::StructFunction, 1));
    EXPECT_EQ(Stream.ReadPointer(4), reinterpret_cast<const void*>(&StructReferencesNothing));
    // The return sits on the function token, and the pointer words still read back as the function
    // address.
    EXPECT_EQ(Stream[2], (4u << 8) | 0);
}

TEST_F(ReferenceTokenStreamTest, ClassFunctionTokenIsReplacedInPlaceBySubclasses) {
    UClass* Base = MakeGCClass(u"GCFnBase");
    AddProp(Base, K->ObjectProperty, u"Ref", 200);
    Base->ReferenceCollectorFn = &CollectNothingA;
    UClass* Derived = MakeGCClass(u"GCFnDerived", Base);
    AddProp(Derived, K->ObjectProperty, u"Later", 208);
    Derived->ReferenceCollectorFn = &CollectNothingB;
    Derived->BuildReferenceTokens();

    const FObjectReferenceTokens& S = Derived->ReferenceTokens;
    // Root tokens, Ref, the class function (at the super's position), Later, end.
    ASSERT_EQ(S.Num(), 8);
    // The token inherited from Base stays at index 3 but now points at Derived's function.
    EXPECT_EQ(S[3], 0x700u);
    EXPECT_EQ(S.ReadPointer(4), reinterpret_cast<const void*>(&CollectNothingB));
    EXPECT_EQ(S[6], Token(208, K_::Object));
    // Replacing the token in Derived leaves Base's own stream untouched.
    EXPECT_EQ(Base->ReferenceTokens.ReadPointer(4), reinterpret_cast<const void*>(&CollectNothingA));

    // The shared empty function adds no token.
    UClass* Quiet = MakeGCClass(u"GCFnQuiet");
    // CollectNoReferences is treated as no function, so the stream keeps just the two root tokens
    // and the end word.
    Quiet->ReferenceCollectorFn = &CollectNoReferences;
    Quiet->BuildReferenceTokens();
    EXPECT_EQ(Quiet->ReferenceTokens.Num(), 3);

    // Found behind a serialized-property token (three words) and a struct array (skipped).
    FObjectReferenceTokens Mixed;
    // The serialized-property token takes words 0–2, and the struct array header takes words 3–5.
    Mixed.EmitSerializedProperty(16, nullptr);
    const int32 Skip = Mixed.BeginStructArrayTokens(24, 8);
    Mixed.AppendToken(0x700);  // inside the element: never taken for the class's token
    Mixed.AppendPointer(nullptr);
    Mixed.EndStructArrayTokens(Skip);
    // The first call finds no class-function token outside the array and appends one at index 9
    // with its pointer at 10–11, for 12 words; the second call replaces it in place, so the count
    // stays at 12.
    Mixed.SetClassFunctionToken(&CollectNothingA);
    Mixed.SetClassFunctionToken(&CollectNothingB);
    ASSERT_EQ(Mixed.Num(), 12);
    EXPECT_EQ(Mixed[9], 0x700u);
    EXPECT_EQ(Mixed.ReadPointer(10), reinterpret_cast<const void*>(&CollectNothingB));
}

TEST_F(ReferenceTokenStreamTest, StructsThatContainThemselvesAnswerWithoutRecursing) {
    UScriptStruct* Tree = MakeScriptStruct(u"GCTreeNode");
    UGCTestProperty* Children = AddStructArray(Tree, u"Children", 0, Tree, 16);
    Tree->LinkProperties(false);
    UStruct* Holder = MakeStruct(M->Struct, u"GCTreeHolder");
    UGCTestProperty* Root = AddProp(Holder, K->StructProperty, u"Root", 0, 16);
    Root->Struct = Tree;
    // Tree contains an array of itself; with no references anywhere, both queries must return
    // false instead of recursing forever.
    EXPECT_FALSE(Root->HoldsObjectReference());
    EXPECT_FALSE(Children->HoldsWeakObjectReference());

    // A weak Parent makes every level hold a weak reference, but still no strong one.
    AddProp(Tree, K->WeakObjectProperty, u"Parent", 16);
    Tree->LinkProperties(false);
    EXPECT_TRUE(Root->HoldsWeakObjectReference());
    EXPECT_FALSE(Root->HoldsObjectReference());
}

TEST_F(ReferenceTokenStreamTest, MalformedDescriptionsAreFatal) {
    // The threadsafe style re-runs the test binary for each death check, which avoids forking a
    // process that may already be running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UStruct* Owner = MakeStruct(M->Struct, u"GCBad");
    UGCTestProperty* Array = AddProp(Owner, K->ArrayProperty, u"Odd", 0, 16);
    UGCTestProperty* Inner = MakeInner(K->OtherProperty, Array, 8);
    // A plain-kind inner property that claims references must abort emission with a message naming
    // both it and its array.
    Inner->bClaimsReferences = true;
    Array->Inner = Inner;
    EXPECT_DEATH(
        {
            FObjectReferenceTokens Stream;
            Array->EmitGarbageCollectionTokens(&Stream, 0);
        },
        "Encountered unknown property containing object or name reference: GCOtherProperty .*Inner in GCArrayProperty .*Odd");
    EXPECT_DEATH(
        {
            FObjectReferenceTokens Stream;
            Stream.AppendToken(0xA00);
            Stream.SetClassFunctionToken(&CollectNothingA);
        },
        "Unknown token type \\(10\\) when trying to add ARO token.");
    // An offset too large for a token's offset field is rejected.
    EXPECT_DEATH(FObjectReferenceTokens::MakeToken(0x100000, K_::Object), "does not fit");
}
