/*
 * Tests UMetaData's handling of key redirects, saving and loading. The redirect table is read once
 * per process from an in-memory configuration; load rewrites redirected keys. Saving drops the
 * entries of destroyed objects, and reading stops at truncated or overcounted data. A reader that
 * claims the object leaves the map of an object whose load has completed. SetUp makes sure the
 * redirect table is read before anything else, then creates the package that owns every object and
 * metadata object. ValuesOf reaches straight into ObjectMetaDataMap to seed or inspect one
 * object's values. Round trips go through FObjectWriter and FObjectReader on a byte array.
 */
#include "ObjectTestHelpers.h"

#include "Misc/ConfigCacheIni.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/MetaData.h"

using namespace ObjectTest;

namespace {

// The redirect table is read once per process: every test here sees the same one, read from
// this configuration before any metadata loads.
void EnsureMetaDataTestRedirects() {
    // The static initializer runs the lambda only on the first call, and the globals it swaps are
    // restored before it returns.
    static const bool bDone = [] {
        FConfigCacheIni* const PreviousConfig = GConfig;
        const FString PreviousEngineIni = GEngineIniFile;
        // Without a configuration cache the table stays unread, so the next call reads it.
        GConfig = nullptr;
        UMetaData::ReadMetadataRedirects();
        EXPECT_EQ(UMetaData::GetMetadataRedirects().Num(), 0);

        // A value under an unrelated key in the same section must not become a redirect; the first
        // test checks that Ignored is absent.
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        GConfig = &Cache;
        GEngineIniFile = FString(u"MetaDataRedirectTestEngine.ini");
        Cache.SetString(u"CoreUObject.Metadata", u"Unrelated", u"(OldKey=\"Ignored\",NewKey=\"Never\")", GEngineIniFile);
        FConfigSection* Section = Cache.FindSection(u"CoreUObject.Metadata", false, false, GEngineIniFile);
        EXPECT_NE(Section, nullptr);
        if (Section != nullptr) {
            Section->Add(FName(u"MetadataRedirects"), FString(u"(OldKey=\"OldTip\",NewKey=\"NewTip\")"));
            // The lower-case key is still read, and an entry without NewKey maps Orphan to None.
            Section->Add(FName(u"metadataredirects"), FString(u"(OldKey=\"Orphan\")"));
            Section->Add(FName(u"MetadataRedirects"), FString(u"OldKey=Twice NewKey=First"));
            // Twice appears twice; the table ends up holding Second.
            Section->Add(FName(u"MetadataRedirects"), FString(u"OldKey=Twice,NewKey=Second"));
        }
        UMetaData::ReadMetadataRedirects();
        // Restoring the globals keeps the test configuration from reaching other tests.
        GConfig = PreviousConfig;
        GEngineIniFile = PreviousEngineIni;
        return true;
    }();
    (void)bDone;
}

class MetaDataTests : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        EnsureMetaDataTestRedirects();
        Pkg = static_cast<UPackage*>(Make(C->Package, nullptr, u"/Game/MetaDataTest"));
    }
    UMetaData* NewMetaData() {
        UMetaData* Meta = NewObject<UMetaData>(Pkg);
        Owned.Add(Meta);
        return Meta;
    }
    static TMap<FName, FString>& ValuesOf(UMetaData* Meta, UObject* Object) {
        // FindOrAdd creates an empty entry for an object that has none, so inspecting through this
        // also adds the object.
        return Meta->ObjectMetaDataMap.FindOrAdd(FWeakObjectPtr(Object));
    }
    UPackage* Pkg = nullptr;
};

} // namespace

TEST_F(MetaDataTests, RedirectTableComesFromTheEngineIniOnce) {
    const TMap<FName, FName>& Redirects = UMetaData::GetMetadataRedirects();
    // OldTip, Orphan and Twice.
    EXPECT_EQ(Redirects.Num(), 3);
    EXPECT_EQ(Redirects.FindRef(FName(u"OldTip")), FName(u"NewTip"));
    ASSERT_NE(Redirects.Find(FName(u"Orphan")), nullptr);
    EXPECT_TRUE(Redirects.Find(FName(u"Orphan"))->IsNone());
    EXPECT_EQ(Redirects.FindRef(FName(u"Twice")), FName(u"Second"));
    EXPECT_EQ(Redirects.Find(FName(u"Ignored")), nullptr);
}

TEST_F(MetaDataTests, RoundTripRewritesRedirectedKeys) {
    UObject* Door = Make(C->Thing, Pkg, u"Door");
    UObject* Window = Make(C->Thing, Pkg, u"Window");
    UMetaData* Saved = NewMetaData();
    TMap<FName, FString>& DoorValues = ValuesOf(Saved, Door);
    DoorValues.Add(FName(u"Category"), FString(u"Doors"));
    DoorValues.Add(FName(u"OldTip"), FString(u"Push to open"));
    DoorValues.Add(FName(u"NewTip"), FString(u"stale"));
    DoorValues.Add(FName(u"Orphan"), FString(u"kept"));
    ValuesOf(Saved, Window).Add(FName(u"OldTip"), FString(u"Glass"));

    TArray<uint8> Bytes;
    FObjectWriter Writer(Saved, Bytes);
    UMetaData* Loaded = NewMetaData();
    // Seeded before the read to show that loading replaces the whole map rather than merging into
    // it.
    ValuesOf(Loaded, Pkg).Add(FName(u"Replaced"), FString(u"by the load"));
    FObjectReader Reader(Loaded, Bytes);
    EXPECT_FALSE(Reader.IsError());

    // Only Door and Window remain; the seeded package entry is gone.
    EXPECT_EQ(Loaded->ObjectMetaDataMap.Num(), 2);
    EXPECT_EQ(Loaded->ObjectMetaDataMap.Find(FWeakObjectPtr(Pkg)), nullptr);
    const TMap<FName, FString>* LoadedDoor = Loaded->ObjectMetaDataMap.Find(FWeakObjectPtr(Door));
    ASSERT_NE(LoadedDoor, nullptr);
    // Category, NewTip and Orphan.
    EXPECT_EQ(LoadedDoor->Num(), 3);
    EXPECT_EQ(LoadedDoor->FindRef(FName(u"Category")), FString(u"Doors"));
    // Both keys present: only the new one stays, with the old key's value.
    EXPECT_EQ(LoadedDoor->Find(FName(u"OldTip")), nullptr);
    EXPECT_EQ(LoadedDoor->FindRef(FName(u"NewTip")), FString(u"Push to open"));
    // A redirect without a new key leaves the key alone.
    EXPECT_EQ(LoadedDoor->FindRef(FName(u"Orphan")), FString(u"kept"));
    const TMap<FName, FString>* LoadedWindow = Loaded->ObjectMetaDataMap.Find(FWeakObjectPtr(Window));
    ASSERT_NE(LoadedWindow, nullptr);
    EXPECT_EQ(LoadedWindow->FindRef(FName(u"NewTip")), FString(u"Glass"));
}

TEST_F(MetaDataTests, SavingDropsDestroyedObjectsAndAnEmptyMapIsOneZeroCount) {
    UMetaData* Meta = NewMetaData();
    TArray<uint8> Base;
    {
        FObjectWriter BaseWriter(Base);
        // Base holds only the bytes of the UObject part.
        Meta->UObject::SerializeToArchive(BaseWriter);
    }
    TArray<uint8> Empty;
    FObjectWriter EmptyWriter(Meta, Empty);
    // An empty metadata map adds exactly one zero int32, the pair count.
    ASSERT_EQ(Empty.Num(), Base.Num() + 4);
    for (int32 Index = 0; Index < Base.Num(); ++Index) EXPECT_EQ(Empty[Index], Base[Index]);
    for (int32 Index = Base.Num(); Index < Empty.Num(); ++Index) EXPECT_EQ(Empty[Index], 0);

    UObject* Kept = Make(C->Thing, Pkg, u"Kept");
    UObject* Doomed = Make(C->Thing, Pkg, u"Doomed");
    ValuesOf(Meta, Kept).Add(FName(u"Category"), FString(u"Stays"));
    ValuesOf(Meta, Doomed).Add(FName(u"Category"), FString(u"Goes"));
    Destroy(Doomed);
    TArray<uint8> Bytes;
    FObjectWriter Writer(Meta, Bytes);
    // Saving removes the destroyed object's entry from the live map too, not only from the bytes.
    EXPECT_EQ(Meta->ObjectMetaDataMap.Num(), 1);
    EXPECT_NE(Meta->ObjectMetaDataMap.Find(FWeakObjectPtr(Kept)), nullptr);
    // The pair count right after the object part.
    int32 PairCount = 0;
    FMemoryOps::Memcpy(&PairCount, Bytes.GetData() + Base.Num(), sizeof(PairCount));
    EXPECT_EQ(PairCount, 1);
}

TEST_F(MetaDataTests, TruncatedOrOvercountedDataStopsAtTheArchiveError) {
    UObject* Door = Make(C->Thing, Pkg, u"TruncDoor");
    UMetaData* Saved = NewMetaData();
    ValuesOf(Saved, Door).Add(FName(u"Category"), FString(u"Doors"));
    TArray<uint8> Bytes;
    FObjectWriter Writer(Saved, Bytes);

    TArray<uint8> Cut = Bytes;
    // Dropping the last 3 bytes makes the reader run out partway through the only entry.
    Cut.SetNum(Cut.Num() - 3);
    UMetaData* FromCut = NewMetaData();
    FObjectReader CutReader(FromCut, Cut);
    EXPECT_TRUE(CutReader.IsError());
    const TMap<FName, FString>* Values = FromCut->ObjectMetaDataMap.Find(FWeakObjectPtr(Door));
    // The object may have an entry, but the cut value must not be stored.
    if (Values != nullptr) EXPECT_EQ(Values->Find(FName(u"Category")), nullptr);

    // A pair count far beyond the data: reading ends at the end of the data.
    TArray<uint8> Overcount = Bytes;
    // Steps back from the end of the data over the bytes of the single saved entry to reach the
    // pair count; ASSERT_GT makes sure the offset stays inside the data.
    const int32 CountAt = Bytes.Num() - 4 - 8 - 4 - 12 - 10;
    ASSERT_GT(CountAt, 0);
    const int32 Huge = 0x7FFFFFFF;
    FMemoryOps::Memcpy(Overcount.GetData() + CountAt, &Huge, sizeof(Huge));
    UMetaData* FromOvercount = NewMetaData();
    FObjectReader OvercountReader(FromOvercount, Overcount);
    EXPECT_TRUE(OvercountReader.IsError());
    // With about 2^31 pairs claimed, reading stops at the archive error after at most two entries.
    EXPECT_LE(FromOvercount->ObjectMetaDataMap.Num(), 2);
}

namespace {
// A reader that claims the object it reads, as an archive re-reading objects for its own use does.
class FMetaDataClaimingReader : public FObjectReader {
public:
    using FObjectReader::FObjectReader;
    bool ReservedOperation5(UObject*) override { return true; }
};
} // namespace

TEST_F(MetaDataTests, ClaimingReaderLeavesTheMapOfACompletedLoad) {
    UObject* Door = Make(C->Thing, Pkg, u"ClaimDoor");
    UMetaData* Saved = NewMetaData();
    ValuesOf(Saved, Door).Add(FName(u"Category"), FString(u"FromFile"));
    TArray<uint8> Bytes;
    FObjectWriter Writer(Saved, Bytes);

    // With RF_LoadCompleted set, the claiming reader leaves the InMemory value; without it, the
    // file's FromFile value replaces it.
    for (const bool bLoadCompleted : {true, false}) {
        UMetaData* Target = NewMetaData();
        ValuesOf(Target, Door).Add(FName(u"Category"), FString(u"InMemory"));
        if (bLoadCompleted) Target->SetFlags(RF_LoadCompleted);
        FMetaDataClaimingReader Reader(Bytes);
        // The reader is built from the bytes alone, so the object is serialized into it directly.
        Target->SerializeToArchive(Reader);
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(ValuesOf(Target, Door).FindRef(FName(u"Category")),
                  FString(bLoadCompleted ? u"InMemory" : u"FromFile"));
    }
}
