// Script delegates: the delegate opcodes, broadcasts with stale bindings, and the two delegate
// property kinds (value operations, comparison, stored form).
#include "ScriptTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/DelegateProperty.h"

using namespace ScriptTest;

namespace ScriptDelegateTestsDetail {

// One call observed by execHandle: the object the call ran on and the int it received.
struct FHandled {
    UObject* Object;
    int32 Value;
};
// Filled in call order and emptied in SetUp, so the order of broadcasts can be checked.
TArray<FHandled> GHandled;

// Handle(int32 Value): records who was called with what.
void execHandle(UObject* Context, FFrame& Stack, void*) {
    // Reads the single int parameter and finishes the parameter list before recording it. Context
    // is the object the binding resolved to.
    int32 Value = 0;
    Stack.ReadNextParameter(&Value);
    FinishParameters(Stack);
    GHandled.Add(FHandled{Context, Value});
}

// Objects travel as their addresses and names as (index, number): enough for round trips.
template <typename BaseArchive>
class TReferenceArchive : public BaseArchive {
public:
    using BaseArchive::BaseArchive;
    // The pointer value is written as 8 bytes and read back unchanged. The round trip therefore
    // holds only while the same objects live in this process.
    FArchive& SerializeObject(UObject*& Value) override {
        uint64 Address = uint64(UPTRINT(Value));
        this->Serialize(&Address, 8);
        Value = reinterpret_cast<UObject*>(UPTRINT(Address));
        return *this;
    }
    // Writes the comparison index and the number as two int32 values. On load, those 8 bytes are
    // copied straight into the FName's storage.
    FArchive& SerializeName(FName& Value) override {
        int32 Pair[2] = {Value.GetComparisonIndex(), Value.GetNumber()};
        this->Serialize(Pair, 8);
        FMemoryOps::Memcpy(static_cast<void*>(&Value), Pair, 8);
        return *this;
    }
};

// Keeps the verbosity of each line as well as its text, so a test can check that a message was a
// warning.
class FDelegateTextErrors : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    TArray<FString> Lines;
    TArray<int32> Verbosities;
};

class ScriptDelegateTest : public ScriptTestBase {
protected:
    // Signature, with one int parameter, must exist before the two delegate properties that
    // reference it. Handle matches it with one int parameter. AtOffset places Single and Multi on
    // the test object's Binding and Multicast members. Listener and Bystander are spare targets
    // for bindings.
    void SetUp() override {
        ScriptTestBase::SetUp();
        GHandled.Empty();
        Signature = MakeStruct<UFunction>(M->Function, u"Signature");
        SignatureValue = AddInt(Signature, u"Value", CPF_Parm);
        Finish(Signature, FScriptAsm());
        Handle = MakeFunction(u"Handle", FNF_Native);
        AddInt(Handle, u"Value", CPF_Parm);
        Finish(Handle, FScriptAsm(), &execHandle);
        Single = Append(Class, new UDelegateProperty(EC_CppProperty, SM->DelegateProperty, FName(u"Single"), Class,
                                                     0, CPF_None, Signature));
        AtOffset(Single, SCRIPT_TEST_OFFSET(Binding));
        Multi = Append(Class, new UMulticastDelegateProperty(EC_CppProperty, SM->MulticastDelegateProperty,
                                                             FName(u"Multi"), Class, 0, CPF_None, Signature));
        AtOffset(Multi, SCRIPT_TEST_OFFSET(Multicast));
        Other = NewObject(u"Listener");
        Third = NewObject(u"Bystander");
    }
    // Appends a return to a copy of Code and runs it on Obj as a new script function. The static
    // counter gives every function a distinct name, across tests too.
    void RunCode(const FScriptAsm& Code) {
        FScriptAsm Body = Code;
        Body.ReturnNothing();
        static int32 Counter = 0;
        Run(ScriptFunction(*FString::Printf(u"Code%d", ++Counter), Body), Obj, nullptr);
    }
    static FName HandleName() { return FName(u"Handle"); }

    UFunction* Signature = nullptr;
    UIntProperty* SignatureValue = nullptr;
    UFunction* Handle = nullptr;
    UDelegateProperty* Single = nullptr;
    UMulticastDelegateProperty* Multi = nullptr;
    UScriptTestObject* Other = nullptr;
    UScriptTestObject* Third = nullptr;
};

} // namespace ScriptDelegateTestsDetail

using namespace ScriptDelegateTestsDetail;

TEST_F(ScriptDelegateTest, DelegateOpcodesBindAddRemoveCallAndClear) {
    FScriptAsm Bind;
    // EX_BindDelegate takes the function name, the delegate to set and an expression for the
    // object, here Other.
    Bind.Op(EX_BindDelegate).Name(HandleName()).Instance(Single).Op(EX_ObjectConst).Ptr(Other);
    RunCode(Bind);
    EXPECT_EQ(Obj->Binding.GetObject(), Other);
    EXPECT_EQ(Obj->Binding.FunctionName, HandleName());

    FScriptAsm Instance;
    // EX_InstanceDelegate pairs Self with the name. With a None name, the resulting binding has no
    // object.
    Instance.Op(EX_LetDelegate).Instance(Single).Op(EX_InstanceDelegate).Name(HandleName());
    RunCode(Instance);
    EXPECT_EQ(Obj->Binding, FScriptBinding(Obj, HandleName()));
    FScriptBinding NoneBinding;
    FScriptAsm NoName;
    NoName.Op(EX_InstanceDelegate).Name(FName());
    Eval(NoName, &NoneBinding);
    EXPECT_EQ(NoneBinding.GetObject(), nullptr);

    // Self twice (one copy), then Other through the single delegate variable.
    FScriptAsm Add;
    // Adding the same Self binding twice leaves a single entry. Rebinding Single to Other and
    // adding it makes the second entry, so the count is 2.
    Add.Op(EX_AddMulticastDelegate).Instance(Multi).Op(EX_InstanceDelegate).Name(HandleName());
    Add.Op(EX_AddMulticastDelegate).Instance(Multi).Op(EX_InstanceDelegate).Name(HandleName());
    Add.Op(EX_BindDelegate).Name(HandleName()).Instance(Single).Op(EX_ObjectConst).Ptr(Other);
    Add.Op(EX_AddMulticastDelegate).Instance(Multi).Instance(Single);
    RunCode(Add);
    ASSERT_EQ(Obj->Multicast.InvocationList.Num(), 2);
    EXPECT_EQ(Obj->Multicast.InvocationList[1].GetObject(), Other);

    FScriptAsm Call;
    // Each binding is invoked in list order with the argument 7: Obj first, then Other.
    Call.Op(EX_CallMulticastDelegate).Ptr(Signature).Instance(Multi).IntConst(7).EndParms();
    RunCode(Call);
    ASSERT_EQ(GHandled.Num(), 2);
    EXPECT_EQ(GHandled[0].Object, Obj);
    EXPECT_EQ(GHandled[1].Object, Other);
    EXPECT_EQ(GHandled[1].Value, 7);

    // Removing an absent binding only drops stale ones; removing a present one keeps the order.
    Obj->Multicast.InvocationList.Add(FScriptBinding(Third, FName()));  // stale: no name
    Obj->Multicast.InvocationList.Add(FScriptBinding(Third, HandleName()));
    FScriptAsm RemoveAbsent;
    RemoveAbsent.Op(EX_RemoveMulticastDelegate).Instance(Multi).Op(EX_InstanceDelegate).Name(FName(u"Absent"));
    RunCode(RemoveAbsent);
    ASSERT_EQ(Obj->Multicast.InvocationList.Num(), 3);
    FScriptAsm Remove;
    Remove.Op(EX_RemoveMulticastDelegate).Instance(Multi).Op(EX_InstanceDelegate).Name(HandleName());
    RunCode(Remove);
    ASSERT_EQ(Obj->Multicast.InvocationList.Num(), 2);
    EXPECT_EQ(Obj->Multicast.InvocationList[0].GetObject(), Other);
    EXPECT_EQ(Obj->Multicast.InvocationList[1].GetObject(), Third);

    FScriptAsm Clear;
    Clear.Op(EX_ClearMulticastDelegate).Instance(Multi);
    // Clearing also releases the storage, so Max is 0.
    RunCode(Clear);
    EXPECT_EQ(Obj->Multicast.InvocationList.Num(), 0);
    EXPECT_EQ(Obj->Multicast.InvocationList.Max(), 0);

    // Through None nothing is touched and nothing fails.
    FScriptAsm NoneTarget;
    // The target is reached through None in a fail-silent context, so the add is skipped without
    // an error.
    NoneTarget.Op(EX_AddMulticastDelegate).Op(EX_Context_FailSilent).Op(EX_NoObject).Int(9).Ptr(Multi).Byte(0).Instance(Multi);
    NoneTarget.Op(EX_InstanceDelegate).Name(HandleName());
    RunCode(NoneTarget);
    EXPECT_EQ(Obj->Multicast.InvocationList.Num(), 0);
}

TEST_F(ScriptDelegateTest, BroadcastDropsDestroyedBindingsAndKeepsPendingKillOnes) {
    // Doomed is destroyed before the broadcast. Its binding is neither called nor kept, and Third
    // fills its slot.
    UScriptTestObject* Doomed = NewObject(u"Doomed");
    FMulticastScriptDelegate Delegate;
    Delegate.InvocationList.Add(FScriptBinding(Other, HandleName()));
    Delegate.InvocationList.Add(FScriptBinding(Doomed, HandleName()));
    Delegate.InvocationList.Add(FScriptBinding(Third, HandleName()));
    Destroy(Doomed);
    int32 Value = 11;
    Delegate.InvokeAll(&Value);
    ASSERT_EQ(GHandled.Num(), 2);
    EXPECT_EQ(GHandled[0].Object, Other);
    EXPECT_EQ(GHandled[1].Object, Third);
    EXPECT_EQ(GHandled[1].Value, 11);
    ASSERT_EQ(Delegate.InvocationList.Num(), 2);
    EXPECT_EQ(Delegate.InvocationList[1].GetObject(), Third);  // moved into the gap

    // Pending kill: not called, not stale, kept.
    Other->MarkPendingKill();
    // Only Third is called, bringing the count to 3, while the pending-kill Other stays in the
    // list.
    Delegate.InvokeAll(&Value);
    EXPECT_EQ(GHandled.Num(), 3);
    EXPECT_EQ(Delegate.InvocationList.Num(), 2);

    // More than four bindings are copied to the heap for the broadcast.
    FMulticastScriptDelegate Many;
    // All six copies are called: 3 earlier calls plus 6 gives 9.
    for (int32 i = 0; i < 6; ++i) Many.InvocationList.Add(FScriptBinding(Third, HandleName()));
    Many.InvokeAll(&Value);
    EXPECT_EQ(GHandled.Num(), 9);

    // Stale removal keeps the order of the others.
    UScriptTestObject* Gone = NewObject(u"Gone");
    // The list is Third, Gone (to be destroyed), Obj, a nameless Obj and Other. Removing stale
    // bindings leaves Third, Obj and Other in that order.
    FMulticastScriptDelegate Mixed;
    Mixed.InvocationList.Add(FScriptBinding(Third, HandleName()));
    Mixed.InvocationList.Add(FScriptBinding(Gone, HandleName()));
    Mixed.InvocationList.Add(FScriptBinding(Obj, HandleName()));
    Mixed.InvocationList.Add(FScriptBinding(Obj, FName()));
    Mixed.InvocationList.Add(FScriptBinding(Other, HandleName()));
    Destroy(Gone);
    Mixed.RemoveStaleBindings();
    ASSERT_EQ(Mixed.InvocationList.Num(), 3);
    EXPECT_EQ(Mixed.InvocationList[0].GetObject(), Third);
    EXPECT_EQ(Mixed.InvocationList[1].GetObject(), Obj);
    EXPECT_EQ(Mixed.InvocationList[2].Object.Get(true), Other);
    EXPECT_EQ(Mixed.FindBinding(FScriptBinding(Obj, HandleName())), 1);
    // The swap removal moves the last binding, Other, into the freed index 0.
    Mixed.RemoveBindingSwap(FScriptBinding(Third, HandleName()));
    EXPECT_EQ(Mixed.InvocationList[0].Object.Get(true), Other);
}

TEST_F(ScriptDelegateTest, DelegatePropertyValueOperations) {
    // Both properties take 16 bytes per element. Only the single delegate skips destruction, and
    // the multicast one needs a destructor for its list. Neither is plain old data.
    EXPECT_EQ(Single->ElementSize, 16);
    EXPECT_TRUE(Single->HasAllPropertyFlags(CPF_NoDestructor | CPF_ZeroConstructor));
    EXPECT_FALSE(Single->HasAnyPropertyFlags(CPF_IsPlainOldData));
    EXPECT_EQ(Multi->ElementSize, 16);
    EXPECT_TRUE(Multi->HasAnyPropertyFlags(CPF_ZeroConstructor));
    EXPECT_FALSE(Multi->HasAnyPropertyFlags(CPF_NoDestructor | CPF_IsPlainOldData));
    EXPECT_TRUE(Single->HoldsWeakObjectReference());
    EXPECT_TRUE(Single->IsSameType(Single));
    UDelegateProperty* OtherSignature = new UDelegateProperty(EC_CppProperty, SM->DelegateProperty, FName(u"O"), Class, 0,
                                                              CPF_None, Handle);
    Owned.Add(OtherSignature);
    // Types match only when both the signature and the kind of delegate match.
    EXPECT_FALSE(Single->IsSameType(OtherSignature));
    EXPECT_FALSE(Single->IsSameType(Multi));

    // The "__DelegateSignature" suffix is stripped to give "FOnHit". With flag 0x8 the name gains
    // a singlecast or multicast suffix, and no forward declaration is produced.
    UFunction* OnHit = MakeStruct<UFunction>(M->Function, u"OnHit__DelegateSignature");
    UMulticastDelegateProperty* Typed = new UMulticastDelegateProperty(EC_CppProperty, SM->MulticastDelegateProperty,
                                                                       FName(u"T"), Class, 0, CPF_None, OnHit);
    Owned.Add(Typed);
    OtherSignature->SignatureFunction = OnHit;
    EXPECT_EQ(OtherSignature->GetCPPType(), FString(u"FOnHit"));
    EXPECT_EQ(OtherSignature->GetCPPType(nullptr, 0x8), FString(u"FOnHit__SinglecastDelegate"));
    EXPECT_EQ(Typed->GetCPPType(nullptr, 0x8), FString(u"FOnHit__MulticastDelegate"));
    EXPECT_TRUE(Typed->GetCPPTypeForwardDeclaration().IsEmpty());

    UScriptTestObject* Doomed = NewObject(u"Doomed");
    const FScriptBinding Live(Other, HandleName());
    const FScriptBinding LiveCopy(Other, HandleName());
    const FScriptBinding OtherObject(Third, HandleName());
    const FScriptBinding OtherName(Other, FName(u"Else"));
    const FScriptBinding Stale(Doomed, HandleName());
    const FScriptBinding Empty;
    // Doomed is destroyed after Stale was built, so Stale refers to a dead object. Stale differs
    // from Live unless PPF_StaleBindingsEqual is passed. A null second argument compares against
    // an empty binding.
    Destroy(Doomed);
    EXPECT_TRUE(Single->Identical(&Live, &LiveCopy));
    EXPECT_FALSE(Single->Identical(&Live, &OtherObject));
    EXPECT_FALSE(Single->Identical(&Live, &OtherName));
    EXPECT_FALSE(Single->Identical(&Live, &Stale));
    EXPECT_TRUE(Single->Identical(&Live, &Stale, PPF_StaleBindingsEqual));
    EXPECT_TRUE(Single->Identical(&Empty, nullptr));
    EXPECT_FALSE(Single->Identical(&Live, nullptr));

    FMulticastScriptDelegate A, B, EmptyList;
    A.InvocationList.Add(Live);
    B.InvocationList.Add(LiveCopy);
    // A list with a live binding is never identical, even to an equal list. With the flag, two
    // lists of only stale bindings match, but a live list still differs from an empty one.
    EXPECT_FALSE(Multi->Identical(&A, &B));  // live lists never compare identical
    EXPECT_TRUE(Multi->Identical(&EmptyList, nullptr));
    EXPECT_FALSE(Multi->Identical(&A, nullptr));
    FMulticastScriptDelegate StaleA, StaleB;
    StaleA.InvocationList.Add(Stale);
    StaleB.InvocationList.Add(FScriptBinding(nullptr, FName(u"Whatever")));
    EXPECT_FALSE(Multi->Identical(&StaleA, &StaleB));
    EXPECT_TRUE(Multi->Identical(&StaleA, &StaleB, PPF_StaleBindingsEqual));
    EXPECT_FALSE(Multi->Identical(&A, &EmptyList, PPF_StaleBindingsEqual));

    FMulticastScriptDelegate Copy;
    // CopyValues copies the list. ResetValue then releases its storage, leaving Max at 0.
    Multi->CopyValues(&Copy, &A, 1);
    EXPECT_EQ(Copy.InvocationList.Num(), 1);
    Multi->ResetValue(&Copy);
    EXPECT_EQ(Copy.InvocationList.Max(), 0);
    FScriptBinding Reset = Live;
    // Resetting a single binding gives object index -1 and a None name.
    Single->ResetValue(&Reset);
    EXPECT_EQ(Reset.Object.GetObjectIndex(), -1);
    EXPECT_TRUE(Reset.FunctionName.IsNone());
    FScriptBinding Copied;
    Single->CopyValues(&Copied, &Live, 1);
    EXPECT_EQ(Copied, Live);
}

TEST_F(ScriptDelegateTest, StoredFormDropsStaleBindings) {
    UScriptTestObject* Doomed = NewObject(u"Doomed");
    FMulticastScriptDelegate Delegate;
    Delegate.InvocationList.Add(FScriptBinding(Doomed, HandleName()));
    Destroy(Doomed);
    TArray<uint8> Bytes;
    {
        TReferenceArchive<FMemoryWriter> Writer(Bytes);
        Multi->SerializeItem(Writer, &Delegate, nullptr);
    }
    // The binding to the destroyed object is not written, so only the int32 count 0 remains.
    ASSERT_EQ(Bytes.Num(), 4);  // only the count, 0
    EXPECT_EQ(Bytes[0], 0);

    Delegate.InvocationList.Add(FScriptBinding(Other, HandleName()));
    Delegate.InvocationList.Add(FScriptBinding(Third, FName(u"Else")));
    Bytes.Empty();
    FScriptBinding Binding(Third, HandleName());
    {
        TReferenceArchive<FMemoryWriter> Writer(Bytes);
        Multi->SerializeItem(Writer, &Delegate, nullptr);
        Single->SerializeItem(Writer, &Binding, nullptr);
    }
    // The 4-byte count is followed by 16 bytes per binding: an 8-byte object and an 8-byte name
    // from TReferenceArchive. The single binding adds another 16.
    EXPECT_EQ(Bytes.Num(), 4 + 2 * 16 + 16);
    FMulticastScriptDelegate Loaded;
    FScriptBinding LoadedBinding;
    {
        TReferenceArchive<FMemoryReader> Reader(Bytes);
        Multi->SerializeItem(Reader, &Loaded, nullptr);
        Single->SerializeItem(Reader, &LoadedBinding, nullptr);
        EXPECT_FALSE(Reader.GetError());
    }
    ASSERT_EQ(Loaded.InvocationList.Num(), 2);
    EXPECT_EQ(Loaded.InvocationList[1], FScriptBinding(Third, FName(u"Else")));
    EXPECT_EQ(LoadedBinding, Binding);

    // A count that the data cannot hold is refused, not allocated.
    TArray<uint8> Corrupt;
    {
        FMemoryWriter Writer(Corrupt);
        // This count is far larger than the data, which holds nothing after it. The reader flags
        // an error and the list stays empty.
        int32 Count = 0x7FFFFFF0;
        Writer << Count;
    }
    TReferenceArchive<FMemoryReader> Reader(Corrupt);
    FMulticastScriptDelegate Refused;
    Multi->SerializeItem(Reader, &Refused, nullptr);
    EXPECT_TRUE(Reader.GetError());
    EXPECT_EQ(Refused.InvocationList.Num(), 0);
}

TEST_F(ScriptDelegateTest, BindingsAsText) {
    FString Text;
    const FScriptBinding Live(Other, HandleName());
    Single->ExportTextItem(Text, &Live, nullptr, nullptr, 0);
    // Exports as the object name, a dot and the function name. A binding to a destroyed object
    // exports as "(null).Handle".
    EXPECT_EQ(Text, FString(u"Listener.Handle"));
    UScriptTestObject* Doomed = NewObject(u"Doomed");
    const FScriptBinding Stale(Doomed, HandleName());
    Destroy(Doomed);
    Text = FString();
    Single->ExportTextItem(Text, &Stale, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(null).Handle"));

    FDelegateTextErrors Errors;
    FScriptBinding Read;
    const TCHAR* Source = u"  (Listener.Handle), rest";
    // Leading spaces and an opening parenthesis are skipped. The returned pointer stops at ')', so
    // the closing parenthesis is left for the caller.
    const TCHAR* After = Single->ImportText(Source, &Read, 0, nullptr, &Errors);
    ASSERT_NE(After, nullptr);
    EXPECT_EQ(FString(After), FString(u"), rest"));
    EXPECT_EQ(Read, Live);

    const TCHAR* Unqualified = u"Handle";
    // An unqualified name is looked up on the object passed in, here Third. With a null object,
    // the import fails with a warning.
    After = Single->ImportText(Unqualified, &Read, 0, Third, &Errors);
    EXPECT_EQ(After, Unqualified + 6);
    EXPECT_EQ(Read, FScriptBinding(Third, HandleName()));
    EXPECT_EQ(Single->ImportText(Unqualified, &Read, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Errors.Lines.Last(), FString(u"Cannot import unqualified delegate name; no object to search"));
    EXPECT_EQ(Errors.Verbosities.Last(), int32(EVerbosityLevel::Warning));

    // TwoParams has one more int than Signature, and OutParam's only int is an output. Both are
    // rejected for that reason.
    UFunction* TwoParams = MakeFunction(u"TwoParams", FNF_Native);
    AddInt(TwoParams, u"A", CPF_Parm);
    AddInt(TwoParams, u"B", CPF_Parm);
    Finish(TwoParams, FScriptAsm(), &execHandle);
    UFunction* OutParam = MakeFunction(u"OutParam", FNF_Native);
    AddInt(OutParam, u"A", CPF_Parm | CPF_OutParm);
    Finish(OutParam, FScriptAsm(), &execHandle);
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Message;
    };
    const FCase Failures[] = {
        {u"Listener.TwoParams", u"Function TwoParams does not match number of params with delegate signature Signature"},
        {u"Listener.OutParam", u"Function OutParam does not match param types with delegate signature Signature"},
        {u"Listener.Missing", u"Unable to find function Missing in object Listener for delegate (found class: ScriptTestClass)"},
        {u"Nobody.Handle", u"Unable to find function Handle in object Nobody for delegate (found class: None)"},
    };
    // Read starts as Live each time, so a cleared function name proves that the failure reset it.
    for (const FCase& Case : Failures) {
        Read = Live;
        EXPECT_EQ(Single->ImportText(Case.Text, &Read, 0, nullptr, &Errors), nullptr);
        EXPECT_EQ(Errors.Lines.Last(), FString(Case.Message));
        EXPECT_TRUE(Read.FunctionName.IsNone());
    }

    // A class names its default object, made on the spot when it has none yet.
    Class->ClassConstructorFn = C->Gadget->ClassConstructorFn;
    Class->StructSize = int32(sizeof(UScriptTestObject));
    Class->StructAlignment = int32(alignof(UScriptTestObject));
    ASSERT_EQ(Class->ClassDefaultObject, nullptr);
    After = Single->ImportText(u"ScriptTestClass.Handle", &Read, 0, nullptr, &Errors);
    UObject* Default = Class->ClassDefaultObject;
    ASSERT_NE(Default, nullptr);
    Owned.Add(Default);
    ASSERT_NE(After, nullptr);
    EXPECT_EQ(*After, u'\0');
    EXPECT_EQ(Read, FScriptBinding(Default, HandleName()));

    FMulticastScriptDelegate List;
    List.InvocationList.Add(FScriptBinding(Obj, HandleName()));
    List.InvocationList.Add(FScriptBinding(Third, FName(u"NotAFunction")));
    List.InvocationList.Add(Live);
    Text = FString();
    // Bindings whose function cannot be found, such as NotAFunction, are left out. The rest are
    // joined by commas inside parentheses, with no spaces.
    Multi->ExportTextItem(Text, &List, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(ScriptObj.Handle,Listener.Handle)"));
    FMulticastScriptDelegate Empty;
    Text = FString();
    Multi->ExportTextItem(Text, &Empty, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"()"));

    FMulticastScriptDelegate Imported;
    const TCHAR* ListText = u"(ScriptObj.Handle, Listener.Handle)x";
    // A space after the comma is accepted, and the returned pointer sits just past ')'. An empty
    // list, text without parentheses and an unterminated list each give null.
    After = Multi->ImportText(ListText, &Imported, 0, nullptr, &Errors);
    ASSERT_NE(After, nullptr);
    EXPECT_EQ(*After, u'x');
    ASSERT_EQ(Imported.InvocationList.Num(), 2);
    EXPECT_EQ(Imported.InvocationList[1], Live);
    EXPECT_EQ(Multi->ImportText(u"()", &Imported, 0, Obj, &Errors), nullptr);
    EXPECT_EQ(Multi->ImportText(u"Obj.Handle", &Imported, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Multi->ImportText(u"(ScriptObj.Handle", &Imported, 0, nullptr, &Errors), nullptr);

    FMulticastScriptDelegate Edited;
    // AddBindingFromText reads one binding without parentheses, and an unqualified name resolves
    // against Third, stopping at the comma. The removal stops at the end of "Listener.Handle",
    // after 15 characters, leaving only Third.
    EXPECT_NE(Multi->AddBindingFromText(u"Listener.Handle", &Edited, 0, nullptr, &Errors), nullptr);
    const TCHAR* AddText = u"Handle,";
    EXPECT_EQ(Multi->AddBindingFromText(AddText, &Edited, 0, Third, &Errors), AddText + 6);
    const TCHAR* RemoveText = u"Listener.Handle";
    EXPECT_EQ(Multi->RemoveBindingFromText(RemoveText, &Edited, 0, nullptr, &Errors), RemoveText + 15);
    ASSERT_EQ(Edited.InvocationList.Num(), 1);
    EXPECT_EQ(Edited.InvocationList[0].GetObject(), Third);
}
