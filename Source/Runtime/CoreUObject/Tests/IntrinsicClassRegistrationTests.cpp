// After start-up every intrinsic class of the object system exists once, in the core package,
// found by its name.
#include "ObjectTestHelpers.h"

#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// Starts the object system, then checks that each of the 47 names is a class whose outer is the
// CoreUObject script package. It also checks that each name appears exactly once among the objects
// CollectObjectsWithOuter returns for that package.
TEST(IntrinsicClassRegistration, EveryIntrinsicClassExistsOnceInTheCorePackage) {
    ObjectTest::StartObjectSystemForTests();
    UObject* Package = StaticFindObject(UPackage::StaticClass(), nullptr, u"/Script/CoreUObject");
    ASSERT_NE(Package, nullptr);
    // By group, in registration order.
    const TCHAR* const Names[] = {
        u"TextProperty",
        u"Enum", u"LinkerPlaceholderClass", u"LinkerPlaceholderExportObject", u"LinkerPlaceholderFunction",
        u"MetaData", u"PackageMap",
        u"ArrayProperty", u"AssetClassProperty", u"AssetObjectProperty", u"BoolProperty", u"ByteProperty",
        u"ClassProperty", u"DelegateProperty", u"DoubleProperty", u"FloatProperty", u"Int16Property",
        u"Int64Property", u"Int8Property", u"IntProperty", u"InterfaceProperty", u"LazyObjectProperty",
        u"MapProperty", u"MulticastDelegateProperty", u"NameProperty", u"NumericProperty", u"ObjectProperty",
        u"ObjectPropertyBase", u"ObjectRedirector", u"Package", u"Property", u"StrProperty", u"StructProperty",
        u"UInt16Property", u"UInt32Property", u"UInt64Property", u"WeakObjectProperty",
        u"Class", u"DelegateFunction", u"Field", u"Function", u"GCObjectReferencer", u"Interface",
        u"ScriptStruct", u"Struct", u"TextBuffer",
        u"Object",
    };
    // Guards the list itself: adding or dropping a name without updating the count fails here.
    ASSERT_EQ(FW_ARRAY_COUNT(Names), 47u);
    TArray<UObject*> Inside;
    CollectObjectsWithOuter(Package, Inside, false);
    for (const TCHAR* Name : Names) {
        UObject* Found = StaticFindObject(UClass::StaticClass(), Package, Name, true);
        ASSERT_NE(Found, nullptr) << ToUtf8ForTest(Name);
        EXPECT_EQ(Found->GetOuter(), Package) << ToUtf8ForTest(Name);
        int32 Count = 0;
        // Counts matches by class and name rather than by pointer, so a second class object with
        // the same name raises the count above 1.
        for (UObject* Object : Inside) Count += Object->GetClass() == UClass::StaticClass() && Object->GetFName() == FName(Name);
        EXPECT_EQ(Count, 1) << ToUtf8ForTest(Name);
    }
}

} // namespace
