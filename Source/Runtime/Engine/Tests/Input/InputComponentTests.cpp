// The input component's records: pairing of pressed and released action bindings, removal and
// the stored binding values.
#include "InputTestFixture.h"

#include <gtest/gtest.h>

namespace {
// True only when the component has exactly as many bindings as Expected and each bPaired matches
// in order; it stops at the first mismatch or when the bindings run out.
bool PairedFlags(UInputComponent* Component, std::initializer_list<bool> Expected) {
    int32 Index = 0;
    for (bool bPaired : Expected) {
        if (Index >= Component->NumActionBindings() || bool(Component->ActionBindingAt(Index++).bPaired) != bPaired) return false;
    }
    return Index == Component->NumActionBindings();
}
} // namespace

TEST_F(InputTest, PressedAndReleasedBindingsPairAndUnpair) {
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Component = MakeComponent(Receiver);
    const FName Jump(u"Jump");
    FInputActionBinding& First = Component->BindAction(Jump, IE_Pressed, Receiver, &AInputReceiverActor::OnPressed);
    EXPECT_TRUE(First.bConsumeInput);
    EXPECT_FALSE(First.bExecuteWhenPaused);
    Component->BindAction(Jump, IE_Released, Receiver, &AInputReceiverActor::OnReleased);
    Component->BindAction(FName(u"Other"), IE_Pressed, Receiver, &AInputReceiverActor::OnOther);
    Component->BindAction(Jump, IE_Repeat, Receiver, &AInputReceiverActor::OnOther);
    Component->BindAction(Jump, IE_Pressed, Receiver, &AInputReceiverActor::OnPressed);
    // The bindings are Jump pressed, Jump released, Other pressed, Jump repeat and Jump pressed:
    // only pressed and released bindings of the same action pair, so the repeat binding and the
    // other action stay unpaired.
    EXPECT_TRUE(PairedFlags(Component, {true, true, false, false, true}));

    // Another pressed binding still holds the pair.
    Component->RemoveActionBindingAt(0);
    EXPECT_TRUE(PairedFlags(Component, {true, false, false, true}));
    // Index 3 is now the last Jump pressed binding; removing it leaves the released binding
    // unpaired.
    Component->RemoveActionBindingAt(3);
    EXPECT_TRUE(PairedFlags(Component, {false, false, false}));
    // Out-of-range indexes on either side are ignored, so the count stays at 3.
    Component->RemoveActionBindingAt(7);
    Component->RemoveActionBindingAt(-1);
    EXPECT_EQ(Component->NumActionBindings(), 3);
}

TEST_F(InputTest, BindingValuesResetAndDefaultToZero) {
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Component = MakeComponent(Receiver);
    Component->ResetBindingValues();
    // A name with no binding answers 0, as does an unbound vector key.
    EXPECT_EQ(Component->AxisValueOf(FName(u"None")), 0.0f);
    EXPECT_EQ(Component->VectorAxisValueOf(EKeys::Tilt).X, 0.0f);
    Component->BindAxis(FName(u"Turn"), Receiver, &AInputReceiverActor::OnAxis).AxisValue = 3.0f;
    Component->BindVectorAxis(EKeys::Tilt, Receiver, &AInputReceiverActor::OnVector).AxisValue = FVector(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Component->AxisValueOf(FName(u"Turn")), 3.0f);
    Component->ResetBindingValues();
    EXPECT_EQ(Component->AxisValueOf(FName(u"Turn")), 0.0f);
    EXPECT_EQ(Component->VectorAxisValueOf(EKeys::Tilt).Z, 0.0f);
    // Resetting zeroes the stored values but keeps the bindings themselves.
    EXPECT_EQ(Component->AxisBindings.Num(), 1);
    // A key with no recorded state answers a zero vector.
    EXPECT_EQ(Component->GetControllerVectorKeyState(EKeys::A).Y, 0.0f);
}
