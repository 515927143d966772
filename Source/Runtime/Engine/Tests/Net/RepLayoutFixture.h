// A sender and a receiver of the replicated test class, each with its package map, the shared
// class layout, a sending state (shadow from the class defaults) and a receiving state.
#pragma once

#include "RepLayoutTestTypes.h"

#include "HAL/ConsoleManager.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Property.h"

// Every test gets a new layout, sender, receiver and pair of package maps. SetUp has to build
// Layout before Tracker and Tracker before InitSendState, because MakeTracker reads Layout and
// InitSendState passes Tracker on.
class RepLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartObjectSystemForEngineTests();
        Class = URepTestObject::StaticClass();
        Layout = MakeShared<FRepLayout>();
        Layout->InitFromClass(Class);
        Sender = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        Receiver = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        SendMap = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
        RecvMap = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
        // Tracker is shared by SendState and by every state later built through InitSendState, so
        // values read from it, such as LastComparer, come from whichever of those states used it
        // last. RecvState gets a tracker of its own, and its shadow starts from the Receiver's
        // bytes.
        Tracker = MakeTracker();
        InitSendState(SendState);
        FRepLayout::InitShadowState(Layout, RecvState, Class, Bytes(Receiver), MakeTracker());
    }
    // The console manager is global, so settings would carry into the next test. These two lines
    // restore checksums off (0) and property skipping on (1).
    void TearDown() override {
        SetConsoleInt(u"net.DoPropertyChecksum", 0);
        SetConsoleInt(u"net.AllowPropertySkipping", 1);
    }

    // Only 0 and 1 map to themselves; any other value, for example 5, is set as "2". A variable
    // that cannot be found is dereferenced without a check.
    static void SetConsoleInt(const TCHAR* Name, int32 Value) {
        FConsoleManager::Get().FindConsoleVariable(Name)->Set(Value == 0 ? u"0" : Value == 1 ? u"1" : u"2",
                                                              EConsoleSetBy::Console);
    }
    TSharedPtr<FRepChangeTracker> MakeTracker() const {
        TSharedPtr<FRepChangeTracker> Made = MakeShared<FRepChangeTracker>();
        Layout->InitChangeTracker(*Made);
        return Made;
    }
    // A new connection: its shadow starts from the class defaults, as nothing was sent yet.
    void InitSendState(FRepShadowState& State) {
        FRepLayout::InitShadowState(Layout, State, Class, Bytes(Class->GetDefaultObject<UObject>()), Tracker);
    }
    // Layout offsets count from the start of the object, so the object's address is used directly
    // as the byte base the layout reads and writes.
    static uint8* Bytes(UObject* Object) { return reinterpret_cast<uint8*>(Object); }

    // Searches by property name and static array index, so each of Slots' three elements is its
    // own parent (ArrayIndex 0 to 2). If nothing matches, it records a non-fatal failure and
    // returns parent 0, so the test carries on against the wrong parent.
    int32 ParentOf(const TCHAR* Name, int32 ArrayIndex = 0) const {
        for (int32 Index = 0; Index < Layout->Parents.Num(); ++Index) {
            const FRepParent& Parent = Layout->Parents[Index];
            if (Parent.Property->GetFName() == FName(Name) && Parent.ArrayIndex == ArrayIndex) return Index;
        }
        ADD_FAILURE() << "no parent";
        return 0;
    }
    const FRepCmd& FirstCmdOf(const TCHAR* Name, int32 ArrayIndex = 0) const {
        return Layout->Cmds[Layout->Parents[ParentOf(Name, ArrayIndex)].FirstCmd];
    }
    // For a property with one command, this is its only handle. For an array or struct, it is the
    // handle of the first command.
    uint16 HandleOf(const TCHAR* Name, int32 ArrayIndex = 0) const { return FirstCmdOf(Name, ArrayIndex).Handle; }

    // The complete change list of Object against the state's shadow, every parent compared.
    TArray<uint16> ChangeList(const FRepShadowState& State, UObject* Object) const {
        // Every parent index is passed, so CompareParentList fills one entry per parent. Joining
        // those entries in parent order and adding a closing 0 gives a single list. For an object
        // equal to the shadow the result is just {0}.
        TArray<FRepChangedParent> Lists;
        Lists.SetNum(Layout->Parents.Num());
        TArray<uint16> All;
        for (int32 Index = 0; Index < Layout->Parents.Num(); ++Index) All.Add(uint16(Index));
        Layout->CompareParentList(State.ShadowBuffer.GetData(), Bytes(Object), Lists, All);
        TArray<uint16> Out;
        for (const FRepChangedParent& List : Lists) Out.Append(List.Changed);
        Out.Add(0);
        return Out;
    }

    // Sends only from Sender, through the stub channel. The content-block flag is dropped, and the
    // result is ReplicateProperties' own return value.
    bool Send(FRepShadowState& State, FPackageMapBitWriter& Writer, uint32 Flags = REPFLAG_OwnerConnection) {
        bool bContentBlockWritten = false;
        return Layout->ReplicateProperties(State, Sender, Channel, Writer, Flags, bContentBlockWritten);
    }
    // With Into left null, the block goes into Receiver, and RecvState is updated in both cases.
    // The unmapped flag is copied out only when a pointer is given.
    bool Receive(const FBitWriter& Writer, URepTestObject* Into = nullptr, bool* bOutHasUnmapped = nullptr) {
        FPackageMapBitReader Reader(RecvMap, Writer.GetData(), Writer.GetNumBits());
        bool bHasUnmapped = false;
        const bool bAccepted =
            Layout->ReceiveProperties(RecvState, Into ? Into : Receiver, Reader, RecvMap, bHasUnmapped);
        if (bOutHasUnmapped) *bOutHasUnmapped = bHasUnmapped;
        return bAccepted;
    }

    UClass* Class = nullptr;
    TSharedPtr<FRepLayout> Layout;
    URepTestObject* Sender = nullptr;
    URepTestObject* Receiver = nullptr;
    URepTestPackageMap* SendMap = nullptr;
    URepTestPackageMap* RecvMap = nullptr;
    TSharedPtr<FRepChangeTracker> Tracker;
    FRepShadowState SendState;
    FRepShadowState RecvState;
    FRepTestChannel Channel;
};
