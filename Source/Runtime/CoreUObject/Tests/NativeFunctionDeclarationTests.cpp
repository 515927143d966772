// Native functions declared in one line from their C++ signatures: the records and parameter
// properties they produce, and calls through their thunks with a parameter block, from bytecode
// and by name.
#include "ScriptTestHelpers.h"

#include "UObject/StrProperty.h"

using namespace ScriptTest;

// A door whose methods cover the signature shapes the builder turns into records: value, const
// reference and output reference parameters with a return value, a const method, a static one, a
// bool output, a net function and a script event.
class UFunctionTestDoor : public UObject {
    DECLARE_OBJECT_CLASS(UFunctionTestDoor, UObject)
public:
    // Stores its inputs and the address Who was bound to, adds Angle to the caller's Swings and
    // returns Who with a suffix; WhoAddress lets a test tell whether a const reference argument
    // arrived as the caller's own variable.
    FString Open(int32 Angle, const FString& Who, int32& Swings) {
        LastAngle = Angle;
        LastWho = Who;
        WhoAddress = &Who;
        Swings += Angle;
        return Who + u" opened";
    }
    int32 GetAngle() const { return LastAngle; }
    static int32 Twice(int32 Value) { return Value * 2; }
    // The old lock state goes out through the output before it is overwritten, so a call with
    // bLock false after bLocked was true yields bWasLocked true.
    void SetLocked(bool bLock, bool& bWasLocked) {
        bWasLocked = bLocked;
        bLocked = bLock;
    }
    void ServerKnock(uint8 Times) { LastAngle = Times; }
    // Raised here, implemented by script.
    void OnSlammed(int32 Force) {
        // The event's parameter block is a single int32, matching its one Force parameter; the
        // function is looked up by name on every raise.
        int32 Parms = Force;
        InvokeReflectedFunction(LookupFunctionChecked(FName(u"OnSlammed")), &Parms);
    }

    int32 LastAngle = 0;
    FString LastWho;
    const FString* WhoAddress = nullptr;
    int32 Swings = 0;
    bool bLocked = false;
    bool bWasLocked = false;
    FString Visitor;
    // Only bSqueaks is registered; bCreaks shares its byte so a test can check that writing one
    // bit field leaves its neighbour alone.
    uint8 bCreaks : 1 = 0;
    uint8 bSqueaks : 1 = 0;
};

// The order of the builder calls is the order of the class's fields: properties first here, then
// functions, as the field chain test expects. Names after the flags label the parameters in order;
// a function given none gets Param0, Param1 and so on. Event registers a function whose thunk runs
// script rather than the C++ method.
IMPLEMENT_OBJECT_CLASS(UFunctionTestDoor, u"/Script/ObjectTest", CLF_None) {
    Builder.Property(u"Swings", &UFunctionTestDoor::Swings);
    Builder.Property(u"bWasLocked", &UFunctionTestDoor::bWasLocked);
    Builder.Property(u"Visitor", &UFunctionTestDoor::Visitor);
    Builder.Property(u"bSqueaks", FW_BIT_FIELD(UFunctionTestDoor, bSqueaks));
    Builder.Function<&UFunctionTestDoor::Open>(u"Open", FNF_Exec | FNF_ScriptCallable, u"Angle", u"Who", u"Swings");
    Builder.Function<&UFunctionTestDoor::GetAngle>(u"GetAngle", FNF_ScriptCallable);
    Builder.Function<&UFunctionTestDoor::Twice>(u"Twice");
    Builder.Function<&UFunctionTestDoor::SetLocked>(u"SetLocked", FNF_ScriptCallable, u"bLock", u"bWasLocked");
    Builder.Function<&UFunctionTestDoor::ServerKnock>(u"ServerKnock", FNF_NetServer | FNF_NetReliable, u"Times");
    Builder.Event<&UFunctionTestDoor::OnSlammed>(u"OnSlammed", FNF_ScriptEvent, u"Force");
}

namespace {

class NativeFunctionDeclarationTest : public ScriptTestBase {
protected:
    // Each test starts with a fresh door in the transient package, recorded in Owned as other test
    // objects are.
    void SetUp() override {
        ScriptTestBase::SetUp();
        Door = ::NewObject<UFunctionTestDoor>(GetTransientPackageObject());
        Owned.Add(Door);
    }
    static UFunction* Find(const TCHAR* Name) {
        return UFunctionTestDoor::StaticClass()->FindFunctionEntry(FName(Name));
    }
    // Lists each parameter as its name, property class and parameter flag bits in hex; all other
    // flags are masked off, so the expected strings depend only on how each parameter is passed.
    static FString Describe(const UFunction* Function) {
        FString Out;
        for (UField* Field = Function->Children; Field; Field = Field->Next) {
            const UProperty* Property = static_cast<const UProperty*>(Field);
            Out += FString::Printf(u"%s:%s:%llx ", *Property->GetFName().ToString(), *Property->GetClass()->GetFName().ToString(),
                                   (unsigned long long)(Property->PropertyFlags & (CPF_Parm | CPF_OutParm | CPF_ReturnParm |
                                                                                  CPF_ConstParm | CPF_ReferenceParm)));
        }
        return Out;
    }
    UFunctionTestDoor* Door = nullptr;
};

TEST_F(NativeFunctionDeclarationTest, RecordsParametersAndFlagsComeFromTheSignature) {
    UClass* Class = UFunctionTestDoor::StaticClass();
    UFunction* Open = Find(u"Open");
    ASSERT_NE(Open, nullptr);
    EXPECT_EQ(Open->GetOuter(), Class);
    EXPECT_EQ(Open->FunctionFlags, uint32(FNF_Native | FNF_Exec | FNF_ScriptCallable | FNF_HasOutParams));
    // Value, const reference, output reference, then the return value last.
    EXPECT_EQ(Describe(Open), FString(u"Angle:IntProperty:80 Who:StrProperty:8000082 Swings:IntProperty:180 "
                                      u"ReturnValue:StrProperty:580 "));
    // The return value is laid out last, so the block ends where it ends and a block of
    // ParameterBlockSize bytes has room for every parameter.
    const UProperty* Return = Open->FindPropertyNamed(FName(u"ReturnValue"));
    EXPECT_EQ(Open->ReturnSlotOffset, Return->Offset);
    EXPECT_EQ(Open->ParameterBlockSize, Return->Offset + Return->ElementSize);
    EXPECT_EQ(Open->ParameterCount, 4);
    EXPECT_EQ(Open->NativeThunk, (NativeFunctionDetail::Thunk<&UFunctionTestDoor::Open>));

    // Const and static from the pointer's type; the net kind implies a net function; unnamed
    // parameters are numbered; a plain function has no outputs.
    EXPECT_EQ(Find(u"GetAngle")->FunctionFlags, uint32(FNF_Native | FNF_ScriptCallable | FNF_Const | FNF_HasOutParams));
    EXPECT_EQ(Find(u"Twice")->FunctionFlags, uint32(FNF_Native | FNF_Static | FNF_HasOutParams));
    EXPECT_EQ(Describe(Find(u"Twice")), FString(u"Param0:IntProperty:80 ReturnValue:IntProperty:580 "));
    EXPECT_EQ(Find(u"ServerKnock")->FunctionFlags, uint32(FNF_Native | FNF_Net | FNF_NetServer | FNF_NetReliable));
    EXPECT_EQ(Describe(Find(u"ServerKnock")), FString(u"Times:ByteProperty:80 "));
    // An event has the signature's parameters and runs script.
    UFunction* Slammed = Find(u"OnSlammed");
    EXPECT_EQ(Slammed->FunctionFlags, uint32(FNF_Event | FNF_ScriptEvent));
    EXPECT_EQ(Slammed->NativeThunk, &UObject::RunScriptBody);
    EXPECT_EQ(Describe(Slammed), FString(u"Force:IntProperty:80 "));

    // The class: native table entries by name, the function map, and the field chain with the
    // properties first and the functions in declaration order.
    int32 Entries = 0;
    // Counting entries by name shows that Open went into the native table exactly once.
    for (const FNativeFunctionEntry& Entry : Class->NativeFunctionTable) Entries += Entry.Name == FName(u"Open") ? 1 : 0;
    EXPECT_EQ(Entries, 1);
    // Five native entries against six functions by name: the event OnSlammed belongs to the class
    // but has no native table entry.
    EXPECT_EQ(Class->NativeFunctionTable.Num(), 5);
    EXPECT_EQ(Class->FunctionsByName.Num(), 6);
    EXPECT_EQ(Class->FindFunctionNamed(FName(u"SetLocked")), Find(u"SetLocked"));
    FString Fields;
    for (UField* Field = Class->Children; Field; Field = Field->Next) Fields += Field->GetFName().ToString() + u" ";
    EXPECT_EQ(Fields, FString(u"Swings bWasLocked Visitor bSqueaks Open GetAngle Twice SetLocked ServerKnock OnSlammed "));
    EXPECT_TRUE(Class->NetFields.Contains(Find(u"ServerKnock")));
}

TEST_F(NativeFunctionDeclarationTest, ParameterBlockCallsReadInputsAndWriteOutputsAndTheReturnValue) {
    UFunction* Open = Find(u"Open");
    // A raw block is built the way a caller builds one: zeroed, then each parameter constructed in
    // place, since the FString parameters need live objects before assignment. After the call each
    // parameter is destroyed and the memory is released with a zero-size Realloc.
    uint8* Parms = static_cast<uint8*>(FMemoryOps::Malloc(Open->ParameterBlockSize, 16));
    FMemoryOps::Memzero(Parms, Open->ParameterBlockSize);
    for (UField* Field = Open->Children; Field; Field = Field->Next) {
        static_cast<UProperty*>(Field)->InitializeElements(Parms + static_cast<UProperty*>(Field)->Offset);
    }
    auto At = [&](const TCHAR* Name) { return Parms + Open->FindPropertyNamed(FName(Name))->Offset; };
    *reinterpret_cast<int32*>(At(u"Angle")) = 40;
    *reinterpret_cast<FString*>(At(u"Who")) = u"Ann";
    *reinterpret_cast<int32*>(At(u"Swings")) = 2;
    Door->InvokeReflectedFunction(Open, Parms);
    EXPECT_EQ(Door->LastAngle, 40);
    EXPECT_EQ(Door->LastWho, FString(u"Ann"));
    // Swings is an output reference: the 2 written in plus Angle 40 gives 42, read back from the
    // same slot.
    EXPECT_EQ(*reinterpret_cast<int32*>(At(u"Swings")), 42);
    EXPECT_EQ(*reinterpret_cast<FString*>(At(u"ReturnValue")), FString(u"Ann opened"));
    for (UField* Field = Open->Children; Field; Field = Field->Next) {
        static_cast<UProperty*>(Field)->DestroyElements(Parms + static_cast<UProperty*>(Field)->Offset);
    }
    FMemoryOps::Realloc(Parms, 0, 16);

    // A static function runs without looking at the object; a const one reads it.
    int32 Block[2] = {21, 0};
    Door->InvokeReflectedFunction(Find(u"Twice"), Block);
    EXPECT_EQ(Block[1], 42);
    int32 Angle = 0;
    // GetAngle has only a return value, so a lone int32 is its whole block; it reads the 40 stored
    // by the Open call above.
    Door->InvokeReflectedFunction(Find(u"GetAngle"), &Angle);
    EXPECT_EQ(Angle, 40);
}

TEST_F(NativeFunctionDeclarationTest, BytecodeCallsReadVariablesInPlaceAndConstantsIntoTheThunk) {
    UClass* Class = UFunctionTestDoor::StaticClass();
    const UProperty* Swings = Class->FindPropertyNamed(FName(u"Swings"));
    const UProperty* Visitor = Class->FindPropertyNamed(FName(u"Visitor"));
    const UProperty* WasLocked = Class->FindPropertyNamed(FName(u"bWasLocked"));
    Door->Swings = 1;
    Door->Visitor = u"Bob";

    // The output lands in the instance variable; the const reference is the variable itself.
    FString Result;
    // Arguments follow the parameter order: a constant for Angle, the Visitor variable for the
    // const reference Who, and the Swings variable for the output, so Swings goes from 1 to 31.
    Eval(FScriptAsm().Call(Find(u"Open")).IntConst(30).Instance(Visitor).Instance(Swings).EndParms(), &Result, Door);
    EXPECT_EQ(Result, FString(u"Bob opened"));
    EXPECT_EQ(Door->Swings, 31);
    EXPECT_EQ(Door->WhoAddress, &Door->Visitor);

    // A constant argument for a const reference is evaluated into the thunk.
    Eval(FScriptAsm().Call(Find(u"Open")).IntConst(5).Op(EX_StringConst).Str("Cy").Instance(Swings).EndParms(), &Result, Door);
    EXPECT_EQ(Result, FString(u"Cy opened"));
    EXPECT_EQ(Door->LastWho, FString(u"Cy"));
    // Swings carries on from the previous call: 31 plus Angle 5 gives 36.
    EXPECT_EQ(Door->Swings, 36);

    // A bool output goes back through the caller's property.
    Door->bLocked = true;
    Eval(FScriptAsm().Call(Find(u"SetLocked")).Op(EX_False).Instance(WasLocked).EndParms(), nullptr, Door);
    EXPECT_FALSE(Door->bLocked);
    EXPECT_TRUE(Door->bWasLocked);

    // ... also when that property is a bit field: only its bit changes.
    Door->bLocked = true;
    Door->bCreaks = 1;
    // SetLocked(true) writes the old state, true, into bSqueaks; bCreaks, set beforehand in the
    // same byte, must still read 1 afterwards.
    Eval(FScriptAsm().Call(Find(u"SetLocked")).Op(EX_True).Instance(Class->FindPropertyNamed(FName(u"bSqueaks"))).EndParms(),
         nullptr, Door);
    EXPECT_TRUE(Door->bSqueaks);
    EXPECT_TRUE(Door->bCreaks);

    int32 Twice = 0;
    // Twice reads Swings, still 36 from the calls above, and returns 72.
    Eval(FScriptAsm().Call(Find(u"Twice")).Instance(Swings).EndParms(), &Twice, Door);
    EXPECT_EQ(Twice, 72);
}

TEST_F(NativeFunctionDeclarationTest, ExecFunctionsAreCalledByNameWithTheirParameterNames) {
    struct FDropDevice : FOutputDevice {
        void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
    } Out;
    // The command is the function name followed by its arguments in parameter order: Angle 12, Who
    // Dee and Swings 0.
    EXPECT_TRUE(Door->CallFunctionByNameWithArguments(u"Open 12 \"Dee\" 0", Out, nullptr, false));
    EXPECT_EQ(Door->LastAngle, 12);
    EXPECT_EQ(Door->LastWho, FString(u"Dee"));
    // Not exec: refused unless forced.
    EXPECT_FALSE(Door->CallFunctionByNameWithArguments(u"ServerKnock 3", Out, nullptr, false));
    // The last argument forces the call, so ServerKnock runs even without FNF_Exec and sets
    // LastAngle to 3.
    EXPECT_TRUE(Door->CallFunctionByNameWithArguments(u"ServerKnock 3", Out, nullptr, true));
    EXPECT_EQ(Door->LastAngle, 3);
    // Raising an event without a script body calls nothing and returns.
    Door->OnSlammed(9);
    EXPECT_EQ(Door->LastAngle, 3);
}

} // namespace
