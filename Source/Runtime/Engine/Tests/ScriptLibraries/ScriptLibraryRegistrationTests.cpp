/*
 * Checks that each script library class is bound to its engine class row under its own name. It
 * also checks that the math library derives from the function-library base and that every library
 * registers its natives. A second test then calls two natives through reflection, by name and with
 * a packed parameter block, so the thunks' argument reading and return writing are tested end to
 * end. Both tests start the test object system first.
 */
#include "ScriptLibraries/DeroreArrayLibrary.h"
#include "ScriptLibraries/DeroreGuidLibrary.h"
#include "ScriptLibraries/DeroreMathLibrary.h"
#include "ScriptLibraries/DeroreNodeHelperLibrary.h"
#include "ScriptLibraries/DeroreSystemLibrary.h"
#include "ScriptLibraries/DeroreTextLibrary.h"

#include "EngineObjectSystemForTests.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

TEST(ScriptLibraryRegistration, LibrariesBindTheirClassRowsAndRegisterTheirNatives) {
    StartObjectSystemForEngineTests();
    EXPECT_EQ(FindEngineClass(u"UDeroreMathLibrary"), UDeroreMathLibrary::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UDeroreArrayLibrary"), UDeroreArrayLibrary::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UDeroreGuidLibrary"), UDeroreGuidLibrary::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UDeroreNodeHelperLibrary"), UDeroreNodeHelperLibrary::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UDeroreSystemLibrary"), UDeroreSystemLibrary::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UDeroreTextLibrary"), UDeroreTextLibrary::StaticClass());
    // The math library must sit directly under the function-library base class.
    EXPECT_EQ(UDeroreMathLibrary::StaticClass()->GetSuperClass(), UBlueprintFunctionLibrary::StaticClass());

    int32 Natives = 0;
    // Walks the class's linked list of child fields, counting only those flagged as functions.
    for (UField* Field = UDeroreMathLibrary::StaticClass()->Children; Field != nullptr; Field = Field->Next) {
        if (HasAnyCastFlags(Field, CASTCLASS_Function)) ++Natives;
    }
    // Pins the exact number of math natives, so adding or removing one must update this count.
    EXPECT_EQ(Natives, 320);
    EXPECT_NE(UDeroreGuidLibrary::StaticClass()->FindFunctionNamed(FName(u"Parse_StringToGuid")), nullptr);
    EXPECT_NE(UDeroreNodeHelperLibrary::StaticClass()->FindFunctionNamed(FName(u"GetUnmarkedBit")), nullptr);
    EXPECT_NE(UDeroreSystemLibrary::StaticClass()->FindFunctionNamed(FName(u"K2_SetTimer")), nullptr);
    EXPECT_NE(UDeroreTextLibrary::StaticClass()->FindFunctionNamed(FName(u"Conv_IntToText")), nullptr);
}

TEST(ScriptLibraryRegistration, ScriptCallsReadTheirArgumentsThroughTheThunks) {
    StartObjectSystemForEngineTests();
    // Library natives are called on the class default object.
    UObject* Library = UDeroreMathLibrary::StaticClass()->GetDefaultObject<UObject>();
    UFunction* Divide = UDeroreMathLibrary::StaticClass()->FindFunctionNamed(FName(u"Divide_IntInt"));
    ASSERT_NE(Divide, nullptr);
    // The block lists the parameters in declaration order and then the return value, which is the
    // layout the thunk reads from and writes back into.
    struct {
        int32 A, B, ReturnValue;
    } DivideParms = {7, -2, 0};
    Library->InvokeReflectedFunction(Divide, &DivideParms);
    EXPECT_EQ(DivideParms.ReturnValue, -3);

    UFunction* Draw = UDeroreMathLibrary::StaticClass()->FindFunctionNamed(FName(u"RandomFloatFromStream"));
    ASSERT_NE(Draw, nullptr);
    struct {
        FRandomStream Stream;
        float ReturnValue;
    } DrawParms = {FRandomStream(0), 0.0f};
    Library->InvokeReflectedFunction(Draw, &DrawParms);
    // A stream seeded with 0 must give the same first draw here as when the native is called
    // directly.
    EXPECT_FLOAT_EQ(DrawParms.ReturnValue, 1663851.0f / 8388608.0f);
}
