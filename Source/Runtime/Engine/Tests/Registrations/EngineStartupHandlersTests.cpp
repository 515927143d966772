// Start-up registrations of the engine besides console objects and rendering types: the material
// uniform-expression type list, the visual logger's custom version and the analytics defaults.
#include "Registrations/EngineStartupHandlers.h"

#include "Containers/String.h"
#include "Serialization/CustomVersion.h"

#include <gtest/gtest.h>

namespace {

// The first request moves the queued expression types into the map. Afterwards nothing is pending
// and the map holds 24 entries.
TEST(EngineStartupHandlers, MaterialExpressionTypesMoveIntoTheMapOnFirstRequest) {
    const TMap<FName, const FMaterialUniformExpressionTypeRecord*>& First = GetMaterialUniformExpressionTypeMap();
    EXPECT_EQ(GetNumPendingMaterialUniformExpressionTypes(), 0);
    EXPECT_EQ(First.Num(), 24);
    const FMaterialUniformExpressionTypeRecord* const* Abs = First.Find(FName(u"FMaterialUniformExpressionAbs"));
    ASSERT_NE(Abs, nullptr);
    EXPECT_EQ(FString((*Abs)->Name), FString(u"FMaterialUniformExpressionAbs"));
    EXPECT_NE(First.Find(FName(u"FMaterialUniformExpressionVectorParameter")), nullptr);
    EXPECT_NE(First.Find(FName(u"FMaterialUniformExpressionFlipBookTextureParameter")), nullptr);

    // Asking again finds nothing queued and the same entries.
    EXPECT_EQ(&GetMaterialUniformExpressionTypeMap(), &First);
    EXPECT_EQ(GetMaterialUniformExpressionTypeMap().Num(), 24);

    // A later registration waits for the next request.
    static const FMaterialUniformExpressionTypeRecord Late = {u"FMaterialUniformExpressionLateTestKind", nullptr};
    RegisterMaterialUniformExpressionType(Late);
    // Registering only queues the record, so it waits until the next map request.
    EXPECT_EQ(GetNumPendingMaterialUniformExpressionTypes(), 1);
    // The map request moves the record into the map, and FindRef returns its address under the
    // record's name.
    EXPECT_EQ(GetMaterialUniformExpressionTypeMap().FindRef(FName(Late.Name)), &Late);
    EXPECT_EQ(GetNumPendingMaterialUniformExpressionTypes(), 0);
}

TEST(EngineStartupHandlers, VisualLoggerVersionIsRegisteredOnceAndCountsRepeats) {
    // Start-up registered the visual logger version once, with version 4 and a reference count of
    // 1.
    const FCustomVersion* Version = FCustomVersionContainer::GetRegistered().GetVersion(VisualLoggerCustomVersionKey);
    ASSERT_NE(Version, nullptr);
    EXPECT_EQ(Version->Version, 4);
    EXPECT_EQ(Version->FriendlyName, FString(u"VisualLogger"));
    EXPECT_EQ(Version->ReferenceCount, 1);
    {
        // A second registration under the same key raises the reference count to 2. Its destructor
        // at the end of the block lowers the count back to 1.
        FCustomVersionRegistration Again(VisualLoggerCustomVersionKey, 4, u"VisualLogger");
        EXPECT_EQ(FCustomVersionContainer::GetRegistered().GetVersion(VisualLoggerCustomVersionKey)->ReferenceCount, 2);
    }
    EXPECT_EQ(FCustomVersionContainer::GetRegistered().GetVersion(VisualLoggerCustomVersionKey)->ReferenceCount, 1);
}

TEST(EngineStartupHandlers, AnalyticsDefaultsAnswerKnownKeysOnly) {
    // Known keys return their default values, while an unknown key returns an empty string.
    EXPECT_EQ(GetDefaultAnalyticsConfigValue(FString(u"UseDataRouterET")), FString(u"false"));
    EXPECT_FALSE(GetDefaultAnalyticsConfigValue(FString(u"APIServerET")).IsEmpty());
    EXPECT_FALSE(GetDefaultAnalyticsConfigValue(FString(u"DataRouterUploadURLET")).IsEmpty());
    EXPECT_TRUE(GetDefaultAnalyticsConfigValue(FString(u"NoSuchKey")).IsEmpty());
}

} // namespace
