/*
 * Checks that a reflected map property built from two plain int element properties lays out its
 * pairs like the native set element and sparse-array slot, and that its copy, compare, reset,
 * destroy and serialize operations work on real TMap values. Each test gets its property from
 * LinkedMap, which wraps AddMapProperty in a freshly named script struct and links that struct.
 * Linking is what computes the layout the tests read. PairsInSlotOrder reads a map back through
 * FScriptMapHelper, so slot reuse after removals can be seen. Serialization is checked both as the
 * exact words written against a defaults map and as loading from hand-written streams.
 */
#include "ReflectionTestHelpers.h"

#include "Containers/Map.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/MapProperty.h"

#include <cstddef>

using namespace ReflectionTest;

namespace {

// Default element flags: key and value are plain data that need no destructor and may be
// zero-constructed.
constexpr uint64 MapTestPlainInt = CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;

// Sizes and alignments in bytes for the key and value test properties.
struct FMapShape {
    int32 KeySize, KeyAlign, ValueSize, ValueAlign;
};

class MapPropertyTest : public ReflectionTestBase {
protected:
    // Creates the map under Owner with two UTestProperty children named Key and Value, sized from
    // Shape; all three are recorded in Owned.
    UMapProperty* AddMapProperty(UStruct* Owner, const TCHAR* Name, FMapShape Shape = {4, 4, 4, 4},
                                 uint64 ElementFlags = MapTestPlainInt) {
        UMapProperty* Map = new UMapProperty(EC_CppProperty, CompoundPropertyClasses().MapProperty,
                                             FName(Name), Owner, 0, CPF_None);
        Owned.Add(Map);
        Owned.Add(new UTestProperty(M->IntProperty, u"Key", Map, ElementFlags, Shape.KeySize, Shape.KeyAlign, 0));
        Owned.Add(new UTestProperty(M->IntProperty, u"Value", Map, ElementFlags, Shape.ValueSize, Shape.ValueAlign, 1));
        return Map;
    }
    // An int32 -> int32 map property, linked inside a struct of its own.
    UMapProperty* LinkedMap(FMapShape Shape = {4, 4, 4, 4}, uint64 ElementFlags = MapTestPlainInt) {
        // HolderCount makes each holder name distinct (MapHolder0, MapHolder1, ...), so one test
        // can build several maps.
        const FString Name = FString::Printf(u"MapHolder%d", HolderCount++);
        UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, *Name);
        UMapProperty* Map = AddMapProperty(Holder, u"Pairs", Shape, ElementFlags);
        // MapLayout, ValueProp->Offset and ElementSize are read only after this link.
        Holder->LinkProperties(true);
        return Map;
    }
    // The pairs in slot order, as "k:v,k:v".
    static FString PairsInSlotOrder(const UMapProperty* Property, const void* Map) {
        FScriptMapHelper Helper(Property, Map);
        FString Out;
        // NextValidIndex skips freed slots and the loop stops once it returns GetMaxIndex or more;
        // valid slots 0 and 2 with slot 1 freed give "k0:v0,k2:v2".
        for (int32 Index = Helper.NextValidIndex(0); Index < Helper.GetMaxIndex(); Index = Helper.NextValidIndex(Index + 1)) {
            if (!Out.IsEmpty()) Out += u",";
            Out += FString::Printf(u"%d:%d", *reinterpret_cast<int32*>(Helper.GetKeyPtr(Index)),
                                   *reinterpret_cast<int32*>(Helper.GetValuePtr(Index)));
        }
        return Out;
    }
    int32 HolderCount = 0;
};

} // namespace

TEST_F(MapPropertyTest, LayoutMatchesTheNativeSetElement) {
    struct FCase {
        FMapShape Shape;
        int32 ValueOffset, HashNextOffset, SetElementSize, SetElementAlignment, SparseSlotSize;
    };
    // Case 1: the value aligns to 8 at offset 8 and the pair ends at 24, so HashNextId is at 24,
    // HashIndex at 28 and the element is 32. Case 2: the pair is 2 bytes and the hash fields align
    // to 4, giving 4 and 12. Case 3: a 12-byte pair padded to 16.
    const FCase Cases[] = {
        {{4, 4, 16, 8}, 8, 24, 32, 8, 32},  // int32 -> string
        {{1, 1, 1, 1}, 1, 4, 12, 4, 12},    // uint8 -> uint8
        {{8, 8, 4, 4}, 8, 16, 24, 8, 24},  // the pair is padded to its alignment
    };
    for (const FCase& Case : Cases) {
        UMapProperty* Map = LinkedMap(Case.Shape);
        const FScriptMapLayout& L = Map->MapLayout;
        EXPECT_EQ(L.KeyOffset, 0);
        EXPECT_EQ(L.ValueOffset, Case.ValueOffset);
        EXPECT_EQ(L.HashNextOffset, Case.HashNextOffset);
        // In every case HashIndex sits 4 bytes after HashNextId.
        EXPECT_EQ(L.HashIndexOffset, Case.HashNextOffset + 4);
        EXPECT_EQ(L.SetElementSize, Case.SetElementSize);
        EXPECT_EQ(L.SetElementAlignment, Case.SetElementAlignment);
        EXPECT_EQ(L.SparseSlotSize, Case.SparseSlotSize);
        EXPECT_EQ(Map->ValueProp->Offset, Case.ValueOffset);
    }
    // The native containers agree.
    using FStringElement = TSetElement<TPair<int32, FString>>;
    EXPECT_EQ(offsetof(FStringElement, HashNextId), 24u);
    EXPECT_EQ(offsetof(FStringElement, HashIndex), 28u);
    EXPECT_EQ(sizeof(FStringElement), 32u);
    EXPECT_EQ(sizeof(TSparseArraySlot<FStringElement>), 32u);
    using FByteElement = TSetElement<TPair<uint8, uint8>>;
    EXPECT_EQ(offsetof(FByteElement, HashNextId), 4u);
    EXPECT_EQ(sizeof(FByteElement), 12u);
    EXPECT_EQ(sizeof(TSparseArraySlot<FByteElement>), 12u);
    using FPaddedElement = TSetElement<TPair<int64, int32>>;
    EXPECT_EQ(offsetof(FPaddedElement, HashNextId), 16u);

    // The default int32 -> int32 shape: the map value itself is 80 bytes aligned to 8, and zero
    // construction is its only computed flag.
    UMapProperty* Map = LinkedMap();
    EXPECT_EQ(Map->ElementSize, 80);
    EXPECT_EQ(Map->GetValueAlignment(), 8);
    EXPECT_EQ(Map->PropertyFlags & CPF_ComputedFlags, uint64(CPF_ZeroConstructor));
    EXPECT_EQ(Map->KeyProp->GetFName(), FName(u"Key"));
    EXPECT_EQ(Map->ValueProp->GetFName(), FName(u"Value"));
}

TEST_F(MapPropertyTest, BucketCountsFollowThePairCount) {
    // Zero to three pairs use one bucket; 4 pairs jump to 16, 24 to 32 and 100 to 64.
    EXPECT_EQ(FScriptMapHelper::NumberOfHashBuckets(0), 1);
    EXPECT_EQ(FScriptMapHelper::NumberOfHashBuckets(3), 1);
    EXPECT_EQ(FScriptMapHelper::NumberOfHashBuckets(4), 16);
    EXPECT_EQ(FScriptMapHelper::NumberOfHashBuckets(24), 32);
    EXPECT_EQ(FScriptMapHelper::NumberOfHashBuckets(100), 64);
}

TEST_F(MapPropertyTest, ValuesAreNativeMaps) {
    UMapProperty* Property = LinkedMap();
    TMap<int32, int32> Native;
    for (int32 Key = 1; Key <= 200; ++Key) Native.Add(Key, Key * 10);  // heap bit words and buckets
    Native.Remove(50);

    TMap<int32, int32> Copy;
    // 199 pairs with a hole at key 50 are copied; the copy gets 128 buckets, and the later finds,
    // the removal and the addition check that its hash chains work for TMap itself.
    Property->CopyValues(&Copy, &Native, 1);
    EXPECT_EQ(Copy.Num(), 199);
    EXPECT_EQ(Copy.GetHashSize(), 128);
    ASSERT_NE(Copy.Find(137), nullptr);  // found through the buckets the property built
    EXPECT_EQ(*Copy.Find(137), 1370);
    EXPECT_EQ(Copy.Find(50), nullptr);
    Copy.Remove(7);
    Copy.Add(1000, 1);
    EXPECT_EQ(*Copy.Find(1000), 1);
    EXPECT_TRUE(Property->Identical(&Copy, &Copy));
    EXPECT_FALSE(Property->Identical(&Copy, &Native));

    // Removing through the property leaves a map native code still finds its way in.
    FScriptMapHelper Helper(Property, &Copy);
    const int32 Key = 9;
    // FindPairIndex takes a pointer to the key; after RemovePair, key 10 must still be reachable
    // through the chains that ran through key 9's slot.
    Helper.RemovePair(Helper.FindPairIndex(&Key));
    EXPECT_EQ(Copy.Find(9), nullptr);
    EXPECT_EQ(*Copy.Find(10), 100);
    Copy.Add(9, 90);  // reuses the freed slot
    EXPECT_EQ(*Copy.Find(9), 90);

    Property->DestroyValues(&Copy);
    // DestroyValues left Copy without live storage; reconstructing it in place gives Copy's
    // destructor at scope end a valid map to run on.
    new (&Copy) TMap<int32, int32>();  // storage was released: start afresh
    EXPECT_EQ(Copy.Num(), 0);
}

TEST_F(MapPropertyTest, ComparisonIsByMultisetOfPairs) {
    UMapProperty* Property = LinkedMap();
    TMap<int32, int32> A, B, Empty;
    A.Add(1, 10);
    A.Add(2, 20);
    A.Add(3, 30);
    B.Add(3, 30);
    B.Add(1, 10);
    B.Add(2, 20);
    // Order of insertion does not matter; B.Add(2, 21) replaces key 2's value, so the pair sets
    // differ.
    EXPECT_TRUE(Property->Identical(&A, &B));
    B.Add(2, 21);
    EXPECT_FALSE(Property->Identical(&A, &B));
    // A null second value counts as an empty map.
    EXPECT_TRUE(Property->Identical(&Empty, nullptr));
    EXPECT_FALSE(Property->Identical(&A, nullptr));
    B.Remove(2);
    // Two pairs against three.
    EXPECT_FALSE(Property->Identical(&A, &B));
}

TEST_F(MapPropertyTest, StoredAsDifferenceAgainstDefaults) {
    UMapProperty* Property = LinkedMap();
    TMap<int32, int32> Value, Defaults;
    Value.Add(1, 10);
    Value.Add(2, 20);
    Defaults.Add(2, 20);
    Defaults.Add(3, 30);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Key 2 equals the default and is not written; key 3 is in the defaults but not in Value, so
    // it is listed as removed.
    Property->SerializeItem(Writer, &Value, &Defaults);
    ASSERT_EQ(Bytes.Num(), 20);
    const int32* Words = reinterpret_cast<const int32*>(Bytes.GetData());
    const int32 Expected[5] = {1, 3, 1, 1, 10};  // removed [3], entries [(1, 10)]
    for (int32 i = 0; i < 5; ++i) EXPECT_EQ(Words[i], Expected[i]) << i;

    TMap<int32, int32> Loaded;
    Loaded.Add(7, 70);
    FMemoryReader Reader(Bytes);
    // Loading starts from the defaults, not from Loaded's old contents: 7:70 disappears, 3 is
    // removed and 1 is added.
    Property->SerializeItem(Reader, &Loaded, &Defaults);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(PairsInSlotOrder(Property, &Loaded), FString(u"2:20,1:10"));  // key 1 took key 3's slot
    EXPECT_EQ(*Loaded.Find(1), 10);

    // Without defaults everything is written; a repeated key overwrites the earlier value.
    TArray<uint8> Full;
    FMemoryWriter FullWriter(Full);
    // Words: no removed keys, two entries, then (5, 50) and (5, 55).
    int32 Header[6] = {0, 2, 5, 50, 5, 55};
    for (int32& Word : Header) FullWriter << Word;
    FMemoryReader FullReader(Full);
    Property->SerializeItem(FullReader, &Loaded, nullptr);
    EXPECT_EQ(PairsInSlotOrder(Property, &Loaded), FString(u"5:55"));
    EXPECT_EQ(*Loaded.Find(5), 55);
}

TEST_F(MapPropertyTest, LoadingRefusesCountsTheDataCannotHold) {
    UMapProperty* Property = LinkedMap();
    // -1 and 1 << 30 are counts that no following pairs back up, since the stream ends after the
    // count.
    for (int32 Bad : {-1, 1 << 30}) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        int32 Stream[2] = {0, Bad};
        for (int32& Word : Stream) Writer << Word;
        TMap<int32, int32> Loaded;
        Loaded.Add(1, 1);
        FMemoryReader Reader(Bytes);
        Property->SerializeItem(Reader, &Loaded, nullptr);
        EXPECT_TRUE(Reader.IsError()) << Bad;
        // On the failed read the old pair 1:1 is gone as well.
        EXPECT_EQ(Loaded.Num(), 0) << Bad;
        Loaded.Add(2, 2);  // still a sound map
        EXPECT_EQ(*Loaded.Find(2), 2);
    }
}

TEST_F(MapPropertyTest, ResetCopyOfEmptyAndTypes) {
    UMapProperty* Property = LinkedMap();
    TMap<int32, int32> Value, Empty;
    Value.Add(1, 1);
    Value.Add(2, 2);
    Property->ResetValue(&Value);
    EXPECT_EQ(Value.Num(), 0);
    EXPECT_EQ(Value.Find(1), nullptr);
    Value.Add(3, 3);
    // Copying from an empty map clears the destination.
    Property->CopyValues(&Value, &Empty, 1);
    EXPECT_EQ(Value.Num(), 0);
    EXPECT_EQ(Value.Find(3), nullptr);

    UMapProperty* Other = LinkedMap();
    EXPECT_TRUE(Property->IsSameType(Other));
    UMapProperty* Wider = LinkedMap({4, 4, 8, 8});
    EXPECT_TRUE(Property->IsSameType(Wider));  // the test kind is one type whatever its size
    Other->ValueProp = nullptr;
    // Without a value property the types no longer match.
    EXPECT_FALSE(Other->IsSameType(Property));
    EXPECT_FALSE(Property->IsSameType(Property->KeyProp));
    FArchive Ar;
    // Serializing a map for the network ends the process.
    EXPECT_DEATH(Property->SerializeItemForNetwork(Ar, nullptr, &Value), "Deprecated code path");
}
