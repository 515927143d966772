// What the deferred class records of native classes carry: the root object class's record has
// its fixed size and checksum, other classes their size and no checksum.
#include "ObjectTestHelpers.h"

#include "UObject/DeferredRegistration.h"
#include "UObject/Package.h"

TEST(DeferredClassRecords, TheObjectRecordCarriesItsChecksum) {
    ObjectTest::Classes();
    const FDeferredClassRecordInfo* Object = FindDeferredClassRecordInfo(FName(u"UObject"));
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(Object->Checksum, 0x6A827184u);
    EXPECT_EQ(Object->ClassSize, 40u);
    EXPECT_EQ(Object->ClassSize, uint32(sizeof(UObject)));

    const FDeferredClassRecordInfo* Package = FindDeferredClassRecordInfo(FName(u"UPackage"));
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(Package->Checksum, 0u);
    EXPECT_EQ(Package->ClassSize, uint32(sizeof(UPackage)));
    EXPECT_EQ(FindDeferredClassRecordInfo(FName(u"UNoSuchClassRecord")), nullptr);
}
