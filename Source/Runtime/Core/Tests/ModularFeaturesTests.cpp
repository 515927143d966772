/*
 * FModularFeatureRegistry keeps a list of feature pointers for each type name and broadcasts each
 * register and unregister call. Registering the same pointer twice keeps one entry but broadcasts
 * twice, and unregistering a pointer that is not listed only broadcasts. Features come back cast
 * to the requested interface, newest first, and a listener added later hears nothing of earlier
 * registrations. The fixture listens from SetUp to TearDown and keeps every broadcast it hears in
 * order.
 */
#include "Features/ModularFeatureRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ModularFeaturesTests {

class IGreeter : public IModularFeature {
public:
    virtual int32 Greet() const = 0;
};

class FGreeter : public IGreeter {
public:
    explicit FGreeter(int32 InId) : Id(InId) {}
    // Greet returns the object's Id, so the order in which the registry hands features back can be
    // read off as numbers.
    virtual int32 Greet() const override { return Id; }
    int32 Id;
};

// Records every broadcast of the registry while it lives; the registry is process-wide, so each
// test uses type names of its own and removes what it registered.
class ModularFeaturesTest : public ::testing::Test {
protected:
    struct FEvent {
        bool bRegistered;
        FName Type;
        IModularFeature* Feature;
        // Defaulted so that whole event lists compare with EXPECT_EQ.
        bool operator==(const FEvent& Other) const = default;
    };

    // The lambdas capture this; TearDown must remove them, or the process-wide registry would call
    // into a destroyed fixture during later tests.
    void SetUp() override {
        FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
        RegisteredHandle = Registry.OnFeatureRegistered().AddLambda(
            [this](const FName& Type, IModularFeature* Feature) { Events.push_back({true, Type, Feature}); });
        UnregisteredHandle = Registry.OnFeatureUnregistered().AddLambda(
            [this](const FName& Type, IModularFeature* Feature) { Events.push_back({false, Type, Feature}); });
    }
    void TearDown() override {
        FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
        Registry.OnFeatureRegistered().Remove(RegisteredHandle);
        Registry.OnFeatureUnregistered().Remove(UnregisteredHandle);
    }

    std::vector<FEvent> Events;
    FDelegateHandle RegisteredHandle;
    FDelegateHandle UnregisteredHandle;
};

TEST_F(ModularFeaturesTest, RegisteringTwiceKeepsOneEntryButBroadcastsTwice) {
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Type(u"TestGreeterTwice");
    FGreeter Greeter(1);
    Registry.RegisterFeature(Type, &Greeter);
    Registry.RegisterFeature(Type, &Greeter);
    EXPECT_EQ(Registry.GetFeatureCount(Type), 1);
    EXPECT_EQ(Events, (std::vector<FEvent>{{true, Type, &Greeter}, {true, Type, &Greeter}}));

    Registry.UnregisterFeature(Type, &Greeter);
    EXPECT_EQ(Registry.GetFeatureCount(Type), 0);
    // The third event is the unregister's broadcast; one call removes the single entry.
    EXPECT_EQ(Events.size(), 3u);
}

TEST_F(ModularFeaturesTest, UnregisteringAnUnknownFeatureOnlyBroadcasts) {
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Type(u"TestGreeterUnknown");
    FGreeter Registered(1), Stranger(2);
    Registry.RegisterFeature(Type, &Registered);
    // Drops the registration event, so only the unregister of Stranger is left to compare.
    Events.clear();
    Registry.UnregisterFeature(Type, &Stranger);
    EXPECT_EQ(Events, (std::vector<FEvent>{{false, Type, &Stranger}}));
    ASSERT_EQ(Registry.GetFeatureCount(Type), 1);
    EXPECT_EQ(Registry.GetFeature(Type, 0), &Registered);
    Registry.UnregisterFeature(Type, &Registered);
}

TEST_F(ModularFeaturesTest, UnknownTypeHasNoFeatures) {
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Type(u"TestGreeterNone");
    EXPECT_EQ(Registry.GetFeatureCount(Type), 0);
    EXPECT_TRUE(Registry.GetFeatures<IGreeter>(Type).IsEmpty());
    EXPECT_EQ(Registry.GetFeature(Type, 0), nullptr);
}

TEST_F(ModularFeaturesTest, FeaturesComeBackAsTheirInterfaceNewestFirst) {
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Type(u"TestGreeterOrder");
    const FName OtherType(u"TestGreeterOther");
    FGreeter First(1), Second(2), Third(3);
    Registry.RegisterFeature(Type, &First);
    Registry.RegisterFeature(Type, &Second);
    Registry.RegisterFeature(Type, &Third);
    // One object under two names is an entry of each.
    Registry.RegisterFeature(OtherType, &Second);
    EXPECT_EQ(Registry.GetFeatureCount(OtherType), 1);

    std::vector<int32> Ids;
    for (IGreeter* Greeter : Registry.GetFeatures<IGreeter>(Type)) Ids.push_back(Greeter->Greet());
    // Registered as 1, 2, 3 in that order, so newest first reads 3, 2, 1; index 3 is past the
    // three entries.
    EXPECT_EQ(Ids, (std::vector<int32>{3, 2, 1}));
    EXPECT_EQ(Registry.GetFeature(Type, 3), nullptr);

    // Removing Second under one name leaves its entry under the other.
    Registry.UnregisterFeature(OtherType, &Second);
    EXPECT_EQ(Registry.GetFeatureCount(OtherType), 0);
    EXPECT_EQ(Registry.GetFeatureCount(Type), 3);
    Registry.UnregisterFeature(Type, &Second);
    Ids.clear();
    for (IGreeter* Greeter : Registry.GetFeatures<IGreeter>(Type)) Ids.push_back(Greeter->Greet());
    // Only membership is checked after the middle entry goes, not the order of the two left.
    EXPECT_EQ(Ids.size(), 2u);
    EXPECT_NE(std::find(Ids.begin(), Ids.end(), 1), Ids.end());
    EXPECT_NE(std::find(Ids.begin(), Ids.end(), 3), Ids.end());
    Registry.UnregisterFeature(Type, &First);
    Registry.UnregisterFeature(Type, &Third);
}

TEST_F(ModularFeaturesTest, LateListenersHearNoReplay) {
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Type(u"TestGreeterLate");
    FGreeter Early(1), Late(2);
    // Calling TearDown and SetUp by hand stops and restarts the listeners, so Early is registered
    // while nobody listens; gtest still calls TearDown once more at the end.
    TearDown(); // stop listening
    Registry.RegisterFeature(Type, &Early);
    SetUp();
    Registry.RegisterFeature(Type, &Late);
    EXPECT_EQ(Events, (std::vector<FEvent>{{true, Type, &Late}}));
    Registry.UnregisterFeature(Type, &Early);
    Registry.UnregisterFeature(Type, &Late);
}

} // namespace ModularFeaturesTests
