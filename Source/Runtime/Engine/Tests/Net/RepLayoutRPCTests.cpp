// Remote-call parameters and member-wise struct serialisation through layouts.
#include "RepLayoutFixture.h"

#include "UObject/Class.h"

// InitFromFunction makes one parent per parameter in declaration order: parent 0 is Power and
// parent 1 is bCharged. The test therefore writes raw values at those properties' offsets inside a
// parameter block.
TEST_F(RepLayoutTest, RemoteCallParametersSendOnlyNonDefaultValuesBehindPresenceBits) {
    UFunction* Function = Class->FindFunctionNamed(FName(u"ServerAim"));
    FRepLayout Parms;
    Parms.InitFromFunction(Function);
    const int32 PowerOffset = Parms.Parents[0].Property->Offset;
    const int32 ChargedOffset = Parms.Parents[1].Property->Offset;

    struct FCase {
        int32 Power;
        bool bCharged;
        int64 Bits;
    };
    // A zero int costs its presence bit; a bool always costs its own bit.
    const FCase Cases[] = {{0, true, 2}, {9, false, 1 + 32 + 1}};
    // Tracing the cases: Power 0 with bCharged true costs one clear presence bit plus the bool
    // bit, 2 bits. Power 9 with bCharged false costs a set presence bit, 32 value bits and the
    // bool bit, 34 bits.
    for (const FCase& Case : Cases) {
        TArray<uint8> Block;
        // The block is zeroed so the return value and any padding hold no leftover bytes.
        Block.AddZeroed(Function->ParameterBlockSize);
        *reinterpret_cast<int32*>(Block.GetData() + PowerOffset) = Case.Power;
        *reinterpret_cast<bool*>(Block.GetData() + ChargedOffset) = Case.bCharged;
        FPackageMapBitWriter Writer(SendMap, 0, true);
        Parms.SendPropertiesForRPC(Writer, Block.GetData());
        EXPECT_EQ(Writer.GetNumBits(), Case.Bits);

        TArray<uint8> Received;
        Received.AddZeroed(Function->ParameterBlockSize);
        FPackageMapBitReader Reader(RecvMap, Writer.GetData(), Writer.GetNumBits());
        Parms.ReceivePropertiesForRPC(Reader, Received.GetData());
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(*reinterpret_cast<int32*>(Received.GetData() + PowerOffset), Case.Power);
        EXPECT_EQ(*reinterpret_cast<bool*>(Received.GetData() + ChargedOffset), Case.bCharged);
    }
}

// The Odd cases trace the limit for a 33-byte element. 1985 × 33 = 65505 fits within 65536, while
// 2048 × 33 = 67584 does not. 70000 × 32 is far past the limit.
TEST_F(RepLayoutTest, MemberWiseStructArraysAreBoundedByCountAndMemory) {
    FRepLayout Holder;
    Holder.InitFromStruct(TNativeStructOf<FRepTestWideHolder>::Get());
    struct FCase {
        int32 Wide;
        int32 Odd;
        bool bError;
    };
    // 2048 elements of 32 bytes fill the 65536 bytes exactly; one more element, or one more byte
    // per element, is refused.
    const FCase Cases[] = {{2048, 0, false}, {2049, 0, true}, {0, 2048, true}, {0, 1985, false}, {70000, 0, true}};
    for (const FCase& Case : Cases) {
        FRepTestWideHolder Value;
        Value.Wide.SetNum(Case.Wide);
        Value.Odd.SetNum(Case.Odd);
        // Marking the last word of the last element lets the round trip show the final element
        // arrived whole.
        if (Case.Wide > 0) Value.Wide.Last().Words[7] = 77;
        FBitWriter Writer(0, true);
        bool bHasUnmapped = false;
        Holder.SerializePropertiesForStruct(Writer, nullptr, &Value, bHasUnmapped);
        EXPECT_EQ(Writer.IsError(), Case.bError) << int32(&Case - Cases);
        if (Case.bError) continue;

        // Reading resizes the arrays to the counts read.
        FRepTestWideHolder Read;
        // Read starts with three Wide elements, so the count checks prove that reading resizes the
        // array. For example, the Odd-only cases must shrink Wide from 3 to 0.
        Read.Wide.SetNum(3);
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        Holder.SerializePropertiesForStruct(Reader, nullptr, &Read, bHasUnmapped);
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(Read.Wide.Num(), Case.Wide);
        EXPECT_EQ(Read.Odd.Num(), Case.Odd);
        if (Case.Wide > 0) {
            EXPECT_EQ(Read.Wide.Last().Words[7], 77);
        }
    }
}
