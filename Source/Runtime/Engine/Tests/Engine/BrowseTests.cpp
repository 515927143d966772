// Browsing the game context to addresses of every kind, on real map packages: local maps, the
// failure and "closed" addresses, "restart", link files, server addresses and bad input.
#include "MapTestFixture.h"

#include "Misc/CoreGlobals.h"

namespace {

void WriteFile(const std::filesystem::path& Path, const char* Text) { std::ofstream(Path, std::ios::binary) << Text; }

} // namespace

TEST_F(FMapTest, BrowsingALocalMapLoadsItAndAMissingOneFailsWithoutABroadcast) {
    MapTest::FFailureLog Failures(Engine);
    FString Error;
    EXPECT_EQ(BrowseTo(u"/Plug/Cellar?Candle", Error), EBrowseResult::Success);
    EXPECT_EQ(MapValue(), 2);
    EXPECT_TRUE(Error.IsEmpty());
    Context->ClientTravelURL = u"/Plug/Attic";
    EXPECT_EQ(BrowseTo(u"/Plug/Nowhere", Error), EBrowseResult::Failure);
    EXPECT_EQ(Error, FString(u"Failed to load package '/Plug/Nowhere'"));
    // Browsing consumed the pending client travel.
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());
    EXPECT_EQ(Failures.Travel.Num(), 0);
}

TEST_F(FMapTest, AClosedAddressAbandonsTheConnectionAndLoadsTheDefaultMapWithItsOptions) {
    FString Error;
    ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);
    UTestPendingNetGame* Pending = NewObject<UTestPendingNetGame>(GetTransientPackageObject());
    Context->PendingNetGame = Pending;
    for (const TCHAR* Address : {u"/Plug/Attic?closed?Torch", u"?failed?Torch"}) {
        SCOPED_TRACE(MapTest::Narrow(FString(Address)));
        EXPECT_EQ(BrowseTo(Address, Error), EBrowseResult::Success);
        EXPECT_EQ(Context->PendingNetGame, nullptr);
        EXPECT_EQ(MapValue(), 1);
        // The default map's local options join the other options of the failure address.
        EXPECT_TRUE(Context->LastURL.HasOption(u"Torch"));
        EXPECT_TRUE(Context->LastURL.HasOption(u"Lamp"));
        EXPECT_FALSE(Context->LastURL.HasOption(u"closed"));
        EXPECT_FALSE(Context->LastURL.HasOption(u"failed"));
        EXPECT_EQ(Context->LastURL.Map, FString(u"/Plug/Home"));
    }
}

TEST_F(FMapTest, RestartRepeatsTheLastAddressWithItsOptions) {
    FString Error;
    ASSERT_EQ(BrowseTo(u"/Plug/Attic?Torch=Lit", Error), EBrowseResult::Success);
    ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);
    Context->LastURL = FURL(nullptr, u"/Plug/Attic?Torch=Lit", TRAVEL_Absolute);
    EXPECT_EQ(BrowseTo(u"/Plug/Home?restart", Error), EBrowseResult::Success);
    EXPECT_EQ(MapValue(), 3);
    EXPECT_EQ(FString(Context->LastURL.GetOption(u"Torch=", u"")), FString(u"Lit"));
}

TEST_F(FMapTest, ALinkFileInsideTheContentSendsTheBrowseToItsServerAddress) {
    WriteFile(ContentDir / "Cellar.vortan", "[Link]\nServer=/Plug/Cellar?Candle\n");
    WriteFile(ContentDir / "Broken.vortan", "[Link]\nHost=nowhere\n");
    const std::filesystem::path Outside = std::filesystem::temp_directory_path() / ("fw-outside-" + std::to_string(getpid()) + ".vortan");
    WriteFile(Outside, "[Link]\nServer=/Plug/Attic\n");
    const FString Folder(ContentDir.string().c_str());

    FString Error;
    EXPECT_EQ(BrowseTo(*(Folder + u"/Cellar.vortan"), Error), EBrowseResult::Success) << MapTest::Narrow(Error);
    EXPECT_EQ(MapValue(), 2);
    EXPECT_TRUE(Context->LastURL.HasOption(u"Candle"));

    struct FCase {
        FString Map;
    };
    // A link without its entry, a link outside the engine's folders (directly or climbing out
    // of the content folder): all invalid links, and the world stays.
    const FString Invalid[] = {Folder + u"/Broken.vortan", FString(Outside.string().c_str()),
                               Folder + u"/../" + FString(Outside.filename().string().c_str())};
    for (const FString& Map : Invalid) {
        SCOPED_TRACE(MapTest::Narrow(Map));
        FURL URL;
        URL.Map = Map;
        EXPECT_EQ(Engine->Browse(*Context, URL, Error), EBrowseResult::Failure);
        EXPECT_EQ(Error, FString(u"Invalid Link: ") + Map);
        EXPECT_EQ(MapValue(), 2);
    }
    // ".vortan" in the middle is no link: the text is a (missing) map.
    FURL Middle;
    Middle.Map = Folder + u"/Cellar.vortan.old";
    EXPECT_EQ(Engine->Browse(*Context, Middle, Error), EBrowseResult::Failure);
    EXPECT_TRUE(Error.StartsWith(u"Failed to load package")) << MapTest::Narrow(Error);
    std::filesystem::remove(Outside);
}

TEST_F(FMapTest, InvalidServerAndForeignAddressesFailAsSpecified) {
    MapTest::FFailureLog Failures(Engine);
    FString Error;
    ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);

    FURL Invalid(nullptr, u"/Plug/Attic", TRAVEL_Absolute);
    Invalid.Valid = 0;
    EXPECT_EQ(Engine->Browse(*Context, Invalid, Error), EBrowseResult::Failure);
    EXPECT_EQ(Error, FString(u"Invalid URL: /Plug/Attic"));
    ASSERT_EQ(Failures.Travel.Num(), 1);
    EXPECT_EQ(Failures.Travel[0], ETravelFailure::InvalidURL);

    // No network driver can be made: the pending net game is dropped again.
    EXPECT_EQ(BrowseTo(u"192.168.0.9:7777//Plug/Attic", Error), EBrowseResult::Failure);
    EXPECT_EQ(Context->PendingNetGame, nullptr);
    ASSERT_EQ(Failures.Travel.Num(), 2);
    EXPECT_EQ(Failures.Travel[1], ETravelFailure::PendingNetGameCreateFailure);
    EXPECT_FALSE(Failures.TravelErrors[1].IsEmpty());

    GIsClient = false;
    EXPECT_EQ(BrowseTo(u"192.168.0.9:7777//Plug/Attic", Error), EBrowseResult::Failure);
    EXPECT_EQ(Error, FString(u"Servers can't open network URLs"));
    GIsClient = true;

    EXPECT_EQ(BrowseTo(u"gopher://192.168.0.9:7777//Plug/Attic", Error), EBrowseResult::Failure);
    EXPECT_TRUE(Error.IsEmpty());
    EXPECT_EQ(MapValue(), 2);
}

TEST_F(FMapTest, ListeningIsRefusedOnceDisallowedCommandsRan) {
    MapTest::FFailureLog Failures(Engine);
    GDisallowNetworkTravel = true;
    FString Error;
    EXPECT_EQ(BrowseTo(u"/Plug/Attic?listen", Error), EBrowseResult::Failure);
    EXPECT_EQ(Error, FString(u"Console commands were used which are disallowed in netplay.  You must restart the game to create a match."));
    ASSERT_EQ(Failures.Travel.Num(), 1);
    EXPECT_EQ(Failures.Travel[0], ETravelFailure::CheatCommands);
    EXPECT_EQ(BrowseTo(u"/Plug/Attic", Error), EBrowseResult::Success);
    EXPECT_EQ(MapValue(), 3);
}

// Hostile map texts reach Browse unchanged (as from "OPEN" or a link file): each fails with an
// error, nothing is loaded from outside the content, and the current map stays (a well-formed
// name of a missing map is another matter: the old world is gone before the package is looked for).
TEST_F(FMapTest, HostileMapNamesFailAndLeaveTheCurrentMap) {
    FString Error;
    ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);
    const TCHAR* Texts[] = {u"../../../../etc/passwd", u"/Plug/../../../etc/passwd", u"C:\\Windows\\System32\\config",
                            u"None", u"/Plug//Cellar", u"/Plug/Cellar\u00e9*?x"};
    for (const TCHAR* Text : Texts) {
        SCOPED_TRACE(MapTest::Narrow(FString(Text)));
        const EBrowseResult::Type Result = BrowseTo(Text, Error);
        EXPECT_EQ(Result, EBrowseResult::Failure);
        EXPECT_FALSE(Error.IsEmpty());
        EXPECT_EQ(MapValue(), 2);
    }
}
