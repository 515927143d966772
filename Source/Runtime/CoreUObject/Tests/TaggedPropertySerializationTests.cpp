/*
 * Tests tagged serialization of reflected structs. Values are built in raw memory through
 * FStructValue, then either saved with SerializeTagged or assembled by hand as tags, each followed
 * by its value and ended by a None name, and then read back and checked member by member. SetUp
 * installs a message-log sink factory that routes the "LoadErrors" log into FTaggedLoadErrorSink,
 * whose Lines the tests inspect; TearDown removes it. WriteTaggedValue back-patches each tag's
 * size the way a writer does, so hand-made streams can carry wrong sizes, types, indices or names
 * to drive the reader's recovery paths. Tests that change global config or struct redirects put
 * them back at the end.
 */
#include "PropertyKindTestHelpers.h"

#include "Containers/Map.h"
#include "HAL/MemoryOps.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Linker.h"
#include "UObject/MapProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/PropertyTag.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

using namespace ReflectionTest;

namespace TaggedSerializationTests {

// What reaches the "LoadErrors" log.
class FTaggedLoadErrorSink : public IMessageLogSink {
public:
    // Each entry is flattened to its display string, so tests can search the reported wording with
    // Contains.
    void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override { Lines.Add(Message->ToText().ToString()); }
    // Batches go through AddMessage one by one, so both paths record lines identically.
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override {
        for (const TSharedRef<FMessageLogEntry>& Message : Messages) AddMessage(Message);
    }
    // Paging, notifying and opening have no effect on what is captured.
    void NewPage(const FText&) override {}
    void Notify(const FText&) override {}
    void Open() override {}
    // The count is the number of captured lines, so emptying Lines resets it.
    int32 NumMessages() override { return Lines.Num(); }
    TArray<FString> Lines;
};

// Claims only the "LoadErrors" log name; GetSink ignores its argument and hands out the one shared
// sink.
class FTaggedLoadErrorFactory : public IMessageLogSinkFactory {
public:
    explicit FTaggedLoadErrorFactory(TSharedPtr<IMessageLogSink> InSink) : Sink(InSink) {}
    bool HasSink(const FName& LogName) override { return LogName == FName(u"LoadErrors"); }
    TSharedPtr<IMessageLogSink> GetSink(const FName&) override { return Sink; }
    TSharedPtr<IMessageLogSink> Sink;
};

// A struct defined in content: it carries the identity GUID it was saved with.
class UTaggedGuidStruct : public UScriptStruct {
public:
    using UScriptStruct::UScriptStruct;
    // A fixed non-zero GUID, so the identity tests can match it exactly or miss it by one field.
    FGuid GetStructGuid() const override { return FGuid(0x5A11u, 2, 3, 4); }
};

// One constructed value of a reflected struct, destroyed with it.
class FStructValue {
public:
    // Takes at least one byte at 16-byte alignment, so even an empty struct gets a real address.
    // It zeroes the stride before construction runs, so any bytes that construction leaves alone
    // start at zero.
    explicit FStructValue(const UScriptStruct* InStruct) : Struct(InStruct) {
        // Construction clears a whole stride, the size rounded up to the alignment.
        const int32 Stride = Struct->GetStructStride();
        // A stride of 0 would ask for an empty block; asking for 1 keeps Memory a valid pointer.
        Memory = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Stride > 0 ? Stride : 1), 16));
        FMemoryOps::Memzero(Memory, SIZE_T(Stride));
        Struct->ConstructValues(Memory);
    }
    // Members such as FString, TArray or TMap own heap memory that DestructValues releases, so
    // destruction must run before the block is freed.
    ~FStructValue() {
        Struct->DestructValues(Memory);
        FMemoryOps::Free(Memory);
    }
    // Copying is deleted because two copies would both destruct and free the same Memory.
    FStructValue(const FStructValue&) = delete;
    template <typename T>
    T& At(const UProperty* Property, int32 Index = 0) {
        return *Property->ValueAddressIn<T>(Memory, Index);
    }
    // The struct whose layout and construction rules apply to Memory.
    const UScriptStruct* Struct;
    // Owned block of at least one stride, freed in the destructor.
    uint8* Memory;
};

// Writes one tag and its value, with the size patched in as a writer does.
template <typename WriteValueType>
void WriteTaggedValue(FArchive& Ar, FPropertyTag Tag, WriteValueType&& WriteValue) {
    // Serializing the tag records in this local copy's SizePosition where the size placeholder was
    // written.
    Ar << Tag;
    const int64 Start = Ar.Tell();
    WriteValue(Ar);
    // Only the value's bytes are counted: an int32 value gives 4, and a tag alone gives 0.
    int32 Size = int32(Ar.Tell() - Start);
    const int64 End = Ar.Tell();
    // Seeks back to the placeholder, overwrites it, then returns to End so the next tag follows
    // the value.
    Ar.Seek(Tag.SizePosition);
    Ar << Size;
    Ar.Seek(End);
}

// Size is left at its default; WriteTaggedValue fills it in, and tests that want a wrong size set
// it and write the tag themselves.
FPropertyTag MakeTag(const TCHAR* Name, EName Type, int32 ArrayIndex = 0) {
    FPropertyTag Tag;
    Tag.Name = FName(Name);
    Tag.Type = FName(Type);
    Tag.ArrayIndex = ArrayIndex;
    return Tag;
}

// A None name closes a tag list; an empty struct writes nothing else, as the first test checks.
void WriteEnd(FArchive& Ar) {
    FName None;
    Ar << None;
}

class TaggedSerializationTest : public PropertyKindTest::PropertyKindTestBase {
protected:
    // The sink is shared between this fixture and the factory, so lines logged during loading are
    // visible through Errors.
    void SetUp() override {
        PropertyKindTestBase::SetUp();
        K = &CompoundPropertyClasses();
        SetMessageLogSinkFactory(new FTaggedLoadErrorFactory(TSharedPtr<IMessageLogSink>(Errors)));
    }
    void TearDown() override {
        // The factory is removed before base teardown, so no later log goes to this fixture's
        // sink.
        SetMessageLogSinkFactory(nullptr);
        PropertyKindTestBase::TearDown();
    }

    UScriptStruct* NewStruct(const TCHAR* Name) { return MakeStruct<UScriptStruct>(M->ScriptStruct, Name); }
    // A member of Owner; members are added last first, as registration does.
    template <typename T, typename... ExtraTypes>
    T* Member(UField* InOwner, UClass* Meta, const TCHAR* Name, uint64 Flags = CPF_None, ExtraTypes... Extra) {
        // Each new property is kept in Owned with the others the base fixture tracks.
        T* New = new T(EC_CppProperty, Meta, FName(Name), InOwner, 0, Flags, Extra...);
        Owned.Add(New);
        return New;
    }
    // Only int, float, string and text inner kinds are handled; any other InnerMeta leaves the
    // array without an inner property.
    UArrayProperty* ArrayMember(UStruct* InOwner, const TCHAR* Name, UClass* InnerMeta) {
        UArrayProperty* Array = Member<UArrayProperty>(InOwner, K->ArrayProperty, Name);
        // The inner property is created with the array as its owner, after the array itself.
        if (InnerMeta == P->IntProperty) Member<UIntProperty>(Array, InnerMeta, u"Inner");
        if (InnerMeta == P->FloatProperty) Member<UFloatProperty>(Array, InnerMeta, u"Inner");
        if (InnerMeta == P->StrProperty) Member<UStrProperty>(Array, InnerMeta, u"Inner");
        if (InnerMeta == P->TextProperty) Member<UTextProperty>(Array, InnerMeta, u"Inner");
        return Array;
    }

    // With Defaults given, the struct is passed as the defaults struct, so only members that
    // differ are written; without them, both defaults arguments are null.
    TArray<uint8> Save(const UScriptStruct* Struct, FStructValue& Value, const FStructValue* Defaults = nullptr) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        Struct->SerializeTagged(Writer, Value.Memory, Defaults ? Struct : nullptr, Defaults ? Defaults->Memory : nullptr);
        // Failures inside the helper are reported against the calling test.
        EXPECT_FALSE(Writer.IsError());
        return Bytes;
    }
    // Reads Bytes into Value and checks that the list was read to its end.
    void Load(const UScriptStruct* Struct, const TArray<uint8>& Bytes, FStructValue& Value, bool bSaveGame = false,
              bool bExpectWhole = true) {
        // bSaveGame exists so the redirect test can load as a save game.
        FMemoryReader Reader(Bytes, true);
        Reader.bSaveGame = bSaveGame;
        // Loading passes the struct as its own defaults struct but no defaults memory.
        Struct->SerializeTagged(Reader, Value.Memory, Struct, nullptr);
        if (bExpectWhole) {
            EXPECT_FALSE(Reader.IsError());
            // Reaching the end shows that the closing None was consumed and nothing was left
            // behind.
            EXPECT_TRUE(Reader.AtEnd());
        }
    }
    // Joins the captured lines, one per row, for failure messages.
    FString ErrorText() const {
        FString Out;
        for (const FString& Line : Errors->Lines) Out += Line + u"\n";
        return Out;
    }

    // Set in SetUp to the compound property metaclasses (array, map, struct).
    const FCompoundPropertyClasses* K = nullptr;
    // A fresh sink for each fixture instance, so lines never carry over between tests.
    TSharedRef<FTaggedLoadErrorSink> Errors = MakeShared<FTaggedLoadErrorSink>();
};

} // namespace TaggedSerializationTests

using namespace TaggedSerializationTests;
using PropertyKindTest::KindTestText;

// The empty struct's whole output must equal a lone None name, byte for byte.
TEST_F(TaggedSerializationTest, AnEmptyStructWritesOnlyNone) {
    UScriptStruct* Empty = NewStruct(u"EmptyTagged");
    Empty->LinkProperties(true);
    FStructValue Value(Empty);
    TArray<uint8> Expected;
    FMemoryWriter Writer(Expected, true);
    WriteEnd(Writer);
    EXPECT_EQ(Save(Empty, Value), Expected);
}

TEST_F(TaggedSerializationTest, MixedMembersRoundTripAndDefaultsLeaveOnlyNone) {
    UScriptStruct* Struct = NewStruct(u"MixedTagged");
    UEnum* Kinds = MakeEnum(u"ETaggedKind", {u"Plain", u"Fancy", u"Rare"});
    UArrayProperty* Numbers = ArrayMember(Struct, u"Numbers", P->IntProperty);
    UByteProperty* Kind = Member<UByteProperty>(Struct, P->ByteProperty, u"Kind", CPF_None, Kinds);
    UNameProperty* Label = Member<UNameProperty>(Struct, P->NameProperty, u"Label");
    UStrProperty* Title = Member<UStrProperty>(Struct, P->StrProperty, u"Title");
    UFloatProperty* Scale = Member<UFloatProperty>(Struct, P->FloatProperty, u"Scale");
    UIntProperty* Slots = Member<UIntProperty>(Struct, P->IntProperty, u"Slots");
    // ArrayDim is set before linking, so the layout reserves three int32 for Slots.
    Slots->ArrayDim = 3;
    Struct->LinkProperties(true);

    FStructValue Value(Struct);
    Value.At<int32>(Slots, 1) = -7;
    Value.At<int32>(Slots, 2) = 9;
    Value.At<float>(Scale) = 1.5f;
    Value.At<FString>(Title) = FString(u"House");
    Value.At<FName>(Label) = FName(u"Door_3");
    // 2 is the index of "Rare" in the enum given to the byte property.
    Value.At<uint8>(Kind) = 2;
    Value.At<TArray<int32>>(Numbers) = TArray<int32>{4, 5, 6};

    const TArray<uint8> Bytes = Save(Struct, Value);
    FStructValue Loaded(Struct);
    Load(Struct, Bytes, Loaded);
    // Element 0 was left at zero, equal to the constructed value, and must load back as 0.
    EXPECT_EQ(Loaded.At<int32>(Slots, 0), 0);
    EXPECT_EQ(Loaded.At<int32>(Slots, 1), -7);
    EXPECT_EQ(Loaded.At<int32>(Slots, 2), 9);
    EXPECT_EQ(Loaded.At<float>(Scale), 1.5f);
    EXPECT_TRUE(Loaded.At<FString>(Title).Equals(u"House", ESearchCase::CaseSensitive));
    EXPECT_EQ(Loaded.At<FName>(Label), FName(u"Door_3"));
    EXPECT_EQ(Loaded.At<uint8>(Kind), 2);
    EXPECT_EQ(Loaded.At<TArray<int32>>(Numbers), (TArray<int32>{4, 5, 6}));
    // The round trip must not log any load error.
    EXPECT_EQ(Errors->Lines.Num(), 0) << KindTestText(ErrorText());

    // Against itself as defaults nothing differs: the list is None alone.
    TArray<uint8> OnlyNone;
    FMemoryWriter EndWriter(OnlyNone, true);
    WriteEnd(EndWriter);
    // Saving Value against Loaded, which now holds the same values, finds no member that differs.
    EXPECT_EQ(Save(Struct, Value, &Loaded), OnlyNone);
}

TEST_F(TaggedSerializationTest, ABoolTravelsInItsTagAndLoadingChangesOnlyItsBit) {
    UScriptStruct* Struct = NewStruct(u"BoolTagged");
    // The value lives in bit 0x4 of its byte, as the expected 0xF4 after loading shows.
    UBoolProperty* Flag = Member<UBoolProperty>(Struct, P->BoolProperty, u"Flag", CPF_None, uint64(0x4), uint32(1), false);
    Struct->LinkProperties(true);
    FStructValue Value(Struct);
    Value.At<uint8>(Flag) = 0x04;
    const TArray<uint8> Bytes = Save(Struct, Value);

    FMemoryReader Reader(Bytes, true);
    FPropertyTag Tag;
    Reader << Tag;
    EXPECT_EQ(Tag.Type, FName(NAME_BoolProperty));
    // A bool carries its value in the tag itself, so no value bytes follow and Size is 0.
    EXPECT_EQ(Tag.Size, 0);
    EXPECT_EQ(Tag.BoolValue, 1);

    FStructValue Loaded(Struct);
    // Setting the upper bits first shows that loading sets only the flag bit: 0xF0 | 0x04 gives
    // 0xF4.
    Loaded.At<uint8>(Flag) = 0xF0;  // neighbouring bit fields
    Load(Struct, Bytes, Loaded);
    EXPECT_EQ(Loaded.At<uint8>(Flag), 0xF4);
}

// A byte tag with EnumName set stores the enumerator as an FName, and the int property takes its
// index.
TEST_F(TaggedSerializationTest, AStoredEnumByteReadIntoAnIntStoresTheEnumeratorIndex) {
    MakeEnum(u"ETaggedColour", {u"Red", u"Green", u"Blue"});
    UScriptStruct* Struct = NewStruct(u"ColourHolder");
    UIntProperty* Colour = Member<UIntProperty>(Struct, P->IntProperty, u"Colour");
    Struct->LinkProperties(true);

    struct FCase {
        const TCHAR* EnumName;
        const TCHAR* Enumerator;
        int32 Expected;
    };
    // With Red, Green and Blue at 0 to 2, the marker sits at index 3.
    const FCase Cases[] = {
        {u"ETaggedColour", u"Blue", 2},
        // A name the enum no longer has: its last entry (the _MAX marker).
        {u"ETaggedColour", u"Purple", 3},
        // An enum that cannot be found at all.
        {u"ETaggedMissingEnum", u"Blue", 0},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        // The tag names the enum; the value that follows is the enumerator's name.
        FPropertyTag Tag = MakeTag(u"Colour", NAME_ByteProperty);
        Tag.EnumName = FName(Case.EnumName);
        FName Enumerator(Case.Enumerator);
        WriteTaggedValue(Writer, Tag, [&](FArchive& Ar) { Ar << Enumerator; });
        WriteEnd(Writer);
        FStructValue Loaded(Struct);
        // The -1 sentinel shows the field is overwritten even in the missing-enum case, which
        // expects 0.
        Loaded.At<int32>(Colour) = -1;
        Load(Struct, Bytes, Loaded);
        EXPECT_EQ(Loaded.At<int32>(Colour), Case.Expected) << KindTestText(Case.Enumerator);
    }
    // A plain stored byte is zero-extended.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    // 200 as a uint8 must reach the int as 200, not as a sign-extended negative number.
    uint8 Raw = 200;
    WriteTaggedValue(Writer, MakeTag(u"Colour", NAME_ByteProperty), [&](FArchive& Ar) { Ar << Raw; });
    WriteEnd(Writer);
    FStructValue Loaded(Struct);
    Load(Struct, Bytes, Loaded);
    EXPECT_EQ(Loaded.At<int32>(Colour), 200);
}

TEST_F(TaggedSerializationTest, UnusableValuesArePassedOverAndTheListGoesOn) {
    UScriptStruct* Struct = NewStruct(u"SkipHolder");
    UIntProperty* Last = Member<UIntProperty>(Struct, P->IntProperty, u"Last");
    UIntProperty* Pair = Member<UIntProperty>(Struct, P->IntProperty, u"Pair");
    // Two elements, so valid indices are 0 and 1.
    Pair->ArrayDim = 2;
    Struct->LinkProperties(true);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    int32 Number = 11;
    float Fraction = 2.5f;
    // Element 3 of a property of two elements.
    WriteTaggedValue(Writer, MakeTag(u"Pair", NAME_IntProperty, 3), [&](FArchive& Ar) { Ar << Number; });
    // A property the struct no longer has.
    WriteTaggedValue(Writer, MakeTag(u"Gone", NAME_IntProperty), [&](FArchive& Ar) { Ar << Number; });
    // A type with no conversion into an int.
    WriteTaggedValue(Writer, MakeTag(u"Pair", NAME_FloatProperty, 1), [&](FArchive& Ar) { Ar << Fraction; });
    // Found out of order, before the cursor.
    WriteTaggedValue(Writer, MakeTag(u"Last", NAME_IntProperty), [&](FArchive& Ar) { Ar << Number; });
    // Pair was registered after Last, so it comes first in link order; its element 1 arrives after
    // Last's tag, so the reader has to look behind its current position to find it.
    int32 Second = 22;
    WriteTaggedValue(Writer, MakeTag(u"Pair", NAME_IntProperty, 1), [&](FArchive& Ar) { Ar << Second; });
    WriteEnd(Writer);

    FStructValue Loaded(Struct);
    Load(Struct, Bytes, Loaded);
    // Element 0 only ever received the out-of-range and float values, both rejected, so it keeps
    // its constructed 0.
    EXPECT_EQ(Loaded.At<int32>(Pair, 0), 0);
    EXPECT_EQ(Loaded.At<int32>(Pair, 1), 22);
    EXPECT_EQ(Loaded.At<int32>(Last), 11);
    // The bad index and the type that does not fit are reported; a removed property is not.
    ASSERT_EQ(Errors->Lines.Num(), 2) << KindTestText(ErrorText());
    EXPECT_TRUE(Errors->Lines[0].Contains(u"array index 3")) << KindTestText(Errors->Lines[0]);
    EXPECT_TRUE(Errors->Lines[1].Contains(u"FloatProperty")) << KindTestText(Errors->Lines[1]);
}

// Every case is a hand-written tag whose size or count does not match the data after it.
TEST_F(TaggedSerializationTest, HostileSizesNeverReadPastTheData) {
    UScriptStruct* Struct = NewStruct(u"HostileHolder");
    UIntProperty* After = Member<UIntProperty>(Struct, P->IntProperty, u"After");
    UIntProperty* Value = Member<UIntProperty>(Struct, P->IntProperty, u"Value");
    UArrayProperty* Texts = ArrayMember(Struct, u"Texts", P->TextProperty);
    Struct->LinkProperties(true);

    // A size larger than the rest of the data ends the list with the archive's error.
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        FPropertyTag Tag = MakeTag(u"Value", NAME_IntProperty);
        // The size is far larger than the few bytes that follow in the stream.
        Tag.Size = 0x7FFFFFF0;
        Writer << Tag;
        int32 Number = 5;
        Writer << Number;
        WriteEnd(Writer);
        FStructValue Loaded(Struct);
        FMemoryReader Reader(Bytes, true);
        // SerializeTagged is called directly because Load would expect no archive error.
        Struct->SerializeTagged(Reader, Loaded.Memory, Struct, nullptr);
        EXPECT_TRUE(Reader.IsError());
        // The value is never read, so it keeps its constructed 0, and one line is logged.
        EXPECT_EQ(Loaded.At<int32>(Value), 0);
        EXPECT_EQ(Errors->Lines.Num(), 1);
    }
    // A value whose tag states fewer bytes than it holds: read, reported, and the stream put
    // back on the next tag.
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        FPropertyTag Tag = MakeTag(u"Value", NAME_IntProperty);
        // Only two bytes of the number are written. An int reader that takes four would eat into
        // the next tag, yet After must still load as 77.
        Tag.Size = 2;
        Writer << Tag;
        int32 Number = 0x01020304;
        Writer.Serialize(&Number, 2);
        int32 Next = 77;
        WriteTaggedValue(Writer, MakeTag(u"After", NAME_IntProperty), [&](FArchive& Ar) { Ar << Next; });
        WriteEnd(Writer);
        FStructValue Loaded(Struct);
        // Cleared because the previous case left one line.
        Errors->Lines.Empty();
        Load(Struct, Bytes, Loaded);
        EXPECT_EQ(Loaded.At<int32>(After), 77);
        ASSERT_EQ(Errors->Lines.Num(), 1);
        EXPECT_TRUE(Errors->Lines[0].Contains(u"its tag states 2")) << KindTestText(Errors->Lines[0]);
    }
    // A converted array whose element count the value cannot hold allocates nothing.
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        FPropertyTag Tag = MakeTag(u"Texts", NAME_ArrayProperty);
        Tag.ElementType = FName(NAME_StrProperty);
        // 0x40000000 elements are claimed, but nothing follows the count.
        int32 Count = 0x40000000;
        WriteTaggedValue(Writer, Tag, [&](FArchive& Ar) { Ar << Count; });
        WriteEnd(Writer);
        FStructValue Loaded(Struct);
        Errors->Lines.Empty();
        Load(Struct, Bytes, Loaded);
        // The array stays empty and one error is logged.
        EXPECT_EQ(Loaded.At<TArray<FText>>(Texts).Num(), 0);
        EXPECT_EQ(Errors->Lines.Num(), 1);
    }
}

// Four conversions are tested: string into name, string into text, text into string, and int into
// bool.
TEST_F(TaggedSerializationTest, StoredTypesConvertIntoTheirNewKinds) {
    UScriptStruct* Struct = NewStruct(u"ConvertHolder");
    UBoolProperty* Enabled = Member<UBoolProperty>(Struct, P->BoolProperty, u"Enabled", CPF_None, uint64(1), uint32(1), true);
    UStrProperty* Comment = Member<UStrProperty>(Struct, P->StrProperty, u"Comment");
    UTextProperty* Caption = Member<UTextProperty>(Struct, P->TextProperty, u"Caption");
    UNameProperty* Tag = Member<UNameProperty>(Struct, P->NameProperty, u"Tag");
    Struct->LinkProperties(true);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    FString TagText(u"Window_2"), CaptionText(u"Hello");
    FText CommentText = FText::FromString(FString(u"Note"));
    int32 One = 1;
    WriteTaggedValue(Writer, MakeTag(u"Tag", NAME_StrProperty), [&](FArchive& Ar) { Ar << TagText; });
    WriteTaggedValue(Writer, MakeTag(u"Caption", NAME_StrProperty), [&](FArchive& Ar) { Ar << CaptionText; });
    WriteTaggedValue(Writer, MakeTag(u"Comment", NAME_TextProperty), [&](FArchive& Ar) { Ar << CommentText; });
    WriteTaggedValue(Writer, MakeTag(u"Enabled", NAME_IntProperty), [&](FArchive& Ar) { Ar << One; });
    WriteEnd(Writer);

    FStructValue Loaded(Struct);
    Load(Struct, Bytes, Loaded);
    EXPECT_EQ(Loaded.At<FName>(Tag), FName(u"Window_2"));
    EXPECT_TRUE(Loaded.At<FName>(Tag).ToString().Equals(u"Window_2", ESearchCase::CaseSensitive));
    EXPECT_TRUE(Loaded.At<FText>(Caption).ToString().Equals(u"Hello", ESearchCase::CaseSensitive));
    // Text made from a stored string must be culture invariant and carry ConvertedFromString.
    EXPECT_TRUE(Loaded.At<FText>(Caption).IsCultureInvariant());
    EXPECT_NE(Loaded.At<FText>(Caption).GetFlags() & ETextFlags::ConvertedFromString, 0);
    EXPECT_TRUE(Loaded.At<FString>(Comment).Equals(u"Note", ESearchCase::CaseSensitive));
    EXPECT_TRUE(Loaded.At<bool>(Enabled));
    EXPECT_EQ(Errors->Lines.Num(), 0) << KindTestText(ErrorText());
}

TEST_F(TaggedSerializationTest, StoredArraysConvertTheirElementsOrKeepTheStoredCountOfDefaults) {
    UScriptStruct* Struct = NewStruct(u"ArrayConvertHolder");
    UArrayProperty* Counts = ArrayMember(Struct, u"Counts", P->IntProperty);
    UArrayProperty* Lines = ArrayMember(Struct, u"Lines", P->TextProperty);
    Struct->LinkProperties(true);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    FPropertyTag StringsTag = MakeTag(u"Lines", NAME_ArrayProperty);
    StringsTag.ElementType = FName(NAME_StrProperty);
    TArray<FString> Strings{FString(u"one"), FString(u"two")};
    WriteTaggedValue(Writer, StringsTag, [&](FArchive& Ar) { Ar << Strings; });
    FPropertyTag FloatsTag = MakeTag(u"Counts", NAME_ArrayProperty);
    FloatsTag.ElementType = FName(NAME_FloatProperty);
    TArray<float> Floats{1.5f, 2.5f, 3.5f};
    WriteTaggedValue(Writer, FloatsTag, [&](FArchive& Ar) { Ar << Floats; });
    WriteEnd(Writer);

    FStructValue Loaded(Struct);
    // The {9} already in Counts shows that the stored count replaces the existing contents.
    Loaded.At<TArray<int32>>(Counts) = TArray<int32>{9};
    Load(Struct, Bytes, Loaded);
    const TArray<FText>& Texts = Loaded.At<TArray<FText>>(Lines);
    ASSERT_EQ(Texts.Num(), 2);
    EXPECT_TRUE(Texts[1].ToString().Equals(u"two", ESearchCase::CaseSensitive));
    // Floats have no conversion into int elements, so the stored count of 3 is kept and each
    // element is default 0.
    EXPECT_EQ(Loaded.At<TArray<int32>>(Counts), (TArray<int32>{0, 0, 0}));
}

TEST_F(TaggedSerializationTest, NestedStructsAndMapsAreWrittenAgainstTheirDefaults) {
    UScriptStruct* Inner = NewStruct(u"NestedInner");
    UIntProperty* B = Member<UIntProperty>(Inner, P->IntProperty, u"B");
    UIntProperty* A = Member<UIntProperty>(Inner, P->IntProperty, u"A");
    Inner->LinkProperties(true);
    UScriptStruct* Outer = NewStruct(u"NestedOuter");
    UMapProperty* Pairs = Member<UMapProperty>(Outer, K->MapProperty, u"Pairs");
    Member<UIntProperty>(Pairs, P->IntProperty, u"Key");
    Owned.Add(new UIntProperty(EC_CppProperty, P->IntProperty, FName(u"Value"), Pairs, 1, CPF_None));
    UStructProperty* Child = Member<UStructProperty>(Outer, K->StructProperty, u"Child", CPF_None, Inner);
    Outer->LinkProperties(true);

    FStructValue Defaults(Outer);
    *A->ValueAddressIn<int32>(&Defaults.At<uint8>(Child)) = 1;
    Defaults.At<TMap<int32, int32>>(Pairs) = TMap<int32, int32>{{2, 20}, {3, 30}};
    FStructValue Value(Outer);
    *A->ValueAddressIn<int32>(&Value.At<uint8>(Child)) = 1;
    *B->ValueAddressIn<int32>(&Value.At<uint8>(Child)) = 5;
    Value.At<TMap<int32, int32>>(Pairs) = TMap<int32, int32>{{1, 10}, {2, 20}};
    // Child.A equals its default, so the nested list holds only B and loading leaves A alone;
    // the map stores the removed key 3 and the new pair (1, 10).
    const TArray<uint8> Bytes = Save(Outer, Value, &Defaults);

    FStructValue Loaded(Outer);
    FMemoryReader Reader(Bytes, true);
    // Reading against the same Defaults memory lets the map difference apply: {2:20, 3:30} minus
    // key 3 plus (1, 10) gives {1:10, 2:20}, although pair 2 was never written.
    Outer->SerializeTagged(Reader, Loaded.Memory, Outer, Defaults.Memory);
    EXPECT_FALSE(Reader.IsError());
    // A was not in the stream, so it keeps the 0 that Loaded was constructed with, not the
    // default's 1.
    EXPECT_EQ(*A->ValueAddressIn<int32>(&Loaded.At<uint8>(Child)), 0);
    EXPECT_EQ(*B->ValueAddressIn<int32>(&Loaded.At<uint8>(Child)), 5);
    const TMap<int32, int32>& Map = Loaded.At<TMap<int32, int32>>(Pairs);
    EXPECT_EQ(Map.Num(), 2);
    ASSERT_NE(Map.Find(1), nullptr);
    EXPECT_EQ(*Map.Find(1), 10);
    EXPECT_EQ(*Map.Find(2), 20);
    EXPECT_EQ(Map.Find(3), nullptr);
}

TEST_F(TaggedSerializationTest, RenamedPropertiesAreFoundOnlyInSaveGames) {
    UScriptStruct* Struct = NewStruct(u"RedirectHolder");
    UIntProperty* Health = Member<UIntProperty>(Struct, P->IntProperty, u"Health", CPF_SaveGame);
    Struct->LinkProperties(true);

    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    // The global config and engine ini name are saved here and put back at the end of the test.
    FConfigCacheIni* const PreviousConfig = GConfig;
    const FString PreviousEngineIni = GEngineIniFile;
    GConfig = &Cache;
    GEngineIniFile = FString(u"TaggedRedirectTestEngine.ini");
    // One redirect entry: the class name, the stored old name and the current name.
    Cache.SetString(u"/Script/Engine.Engine", u"TaggedPropertyRedirects",
                    u"(ClassName=\"RedirectHolder\",OldPropertyName=\"Hitpoints\",NewPropertyName=\"Health\")",
                    GEngineIniFile);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    int32 Stored = 40;
    WriteTaggedValue(Writer, MakeTag(u"Hitpoints", NAME_IntProperty), [&](FArchive& Ar) { Ar << Stored; });
    WriteEnd(Writer);

    FStructValue Plain(Struct);
    Load(Struct, Bytes, Plain);
    // A plain load does not apply the redirect, so Hitpoints is passed over and Health stays 0.
    EXPECT_EQ(Plain.At<int32>(Health), 0);
    FStructValue SaveGame(Struct);
    // Loaded as a save game, the stored Hitpoints reaches Health.
    Load(Struct, Bytes, SaveGame, true);
    EXPECT_EQ(SaveGame.At<int32>(Health), 40);

    GConfig = PreviousConfig;
    GEngineIniFile = PreviousEngineIni;
}

TEST_F(TaggedSerializationTest, StorageRulesFollowTheArchive) {
    UScriptStruct* Struct = NewStruct(u"RulesHolder");
    UIntProperty* Kept = Member<UIntProperty>(Struct, P->IntProperty, u"Kept", CPF_SaveGame);
    UIntProperty* Scratch = Member<UIntProperty>(Struct, P->IntProperty, u"Scratch", CPF_Transient);
    UIntProperty* Legacy = Member<UIntProperty>(Struct, P->IntProperty, u"Legacy", CPF_Deprecated);
    UIntProperty* EditorNote = Member<UIntProperty>(Struct, P->IntProperty, u"EditorNote", CPF_EditorOnly);
    Struct->LinkProperties(true);
    (void)Kept;

    // Each archive sets one mode, so each check isolates one storage rule.
    FArchive Plain;
    FArchive Persistent;
    Persistent.bPersistent = true;
    FArchive Saving;
    Saving.bSaving = true;
    FArchive SaveGame;
    SaveGame.bSaveGame = true;
    FArchive FilteringEditorOnly;
    FilteringEditorOnly.SetFilterEditorOnly(true);
    FArchive DefaultsInPersistent;
    DefaultsInPersistent.bPersistent = true;
    DefaultsInPersistent.SerializingDefaults = 1;

    EXPECT_TRUE(Scratch->ShouldStoreValue(Plain));
    EXPECT_FALSE(Scratch->ShouldStoreValue(Persistent));
    // A transient member is stored by a persistent archive while SerializingDefaults is non-zero.
    EXPECT_TRUE(Scratch->ShouldStoreValue(DefaultsInPersistent));
    EXPECT_TRUE(Legacy->ShouldStoreValue(Plain));
    // A deprecated member is never written when saving.
    EXPECT_FALSE(Legacy->ShouldStoreValue(Saving));
    // A save game stores only CPF_SaveGame members, so Scratch is left out and Kept is stored.
    EXPECT_FALSE(Scratch->ShouldStoreValue(SaveGame));
    EXPECT_TRUE(Kept->ShouldStoreValue(SaveGame));
    EXPECT_TRUE(EditorNote->ShouldStoreValue(Plain));
    // Editor-only members are dropped once the archive filters editor-only data.
    EXPECT_FALSE(EditorNote->ShouldStoreValue(FilteringEditorOnly));
}

TEST_F(TaggedSerializationTest, OldTagsLackTheStructGuidAndTheArrayElementType) {
    struct FCase {
        int32 Version;
        int32 ExpectedBytes;  // of the tag alone
    };
    // Name and type as strings of 4 + 7 and 4 + 15 bytes, size and index 8; the struct name 4 + 7
    // and 16 GUID bytes; the element type 4 + 12.
    FPropertyTag StructTag = MakeTag(u"Inner", NAME_StructProperty);
    StructTag.StructName = FName(u"Vector");
    FPropertyTag ArrayTag = MakeTag(u"Lines", NAME_ArrayProperty);
    ArrayTag.ElementType = FName(NAME_StrProperty);
    auto TagBytes = [](FPropertyTag Tag, int32 Version) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        // The package file version decides which optional tag fields are written.
        Writer.SetPackageFileVersion(Version);
        Writer << Tag;
        return Bytes.Num();
    };
    const int32 StructBase = TagBytes(StructTag, 440);
    // From version 441 a struct tag also carries the 16 GUID bytes.
    EXPECT_EQ(TagBytes(StructTag, 441), StructBase + 16);
    const int32 ArrayBase = TagBytes(ArrayTag, 281);
    // From version 282 an array tag also carries its element type: a 4-byte length plus
    // "StrProperty" and its terminator, 12 bytes.
    EXPECT_EQ(TagBytes(ArrayTag, 282), ArrayBase + 4 + 12);
}

TEST_F(TaggedSerializationTest, AClassWithoutDefaultsLeavesOutZeroValuesAndAStructWritesThemAll) {
    UClass* Class = MakeStruct<UClass>(M->Class, u"TaggedZeroClass");
    Member<UIntProperty>(Class, P->IntProperty, u"Count");
    Class->LinkProperties(true);
    UScriptStruct* Struct = NewStruct(u"TaggedZeroStruct");
    Member<UIntProperty>(Struct, P->IntProperty, u"Count");
    Struct->LinkProperties(true);

    // Sixteen zero bytes cover the lone int member of either type.
    uint8 Zeroes[16] = {};
    auto Written = [&](const UStruct* Owner) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        Owner->SerializeTagged(Writer, Zeroes, nullptr, nullptr);
        FMemoryReader Reader(Bytes, true);
        FPropertyTag First;
        Reader << First;
        // Returns the first tag's name; None means nothing was written before the end marker.
        return First.Name;
    };
    // The class, saved without defaults, drops Count because its value is zero.
    EXPECT_TRUE(Written(Class).IsNone());
    // The struct writes Count even though its value is zero.
    EXPECT_EQ(Written(Struct), FName(u"Count"));
}

TEST_F(TaggedSerializationTest, UntaggedFormsWriteStoredPropertiesInLinkOrder) {
    UScriptStruct* Struct = NewStruct(u"UntaggedHolder");
    UIntProperty* Second = Member<UIntProperty>(Struct, P->IntProperty, u"Second");
    UIntProperty* Skipped = Member<UIntProperty>(Struct, P->IntProperty, u"Skipped", CPF_Transient);
    // Registered last, First comes first in link order; Skipped is transient and is never written.
    UIntProperty* First = Member<UIntProperty>(Struct, P->IntProperty, u"First");
    Struct->LinkProperties(true);
    FStructValue Value(Struct);
    Value.At<int32>(First) = 1;
    Value.At<int32>(Skipped) = 2;
    Value.At<int32>(Second) = 3;

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Struct->SerializeUntagged(Writer, Value.Memory);
    // Two little-endian int32, 1 then 3, with no tags and no end name.
    EXPECT_EQ(Bytes, (TArray<uint8>{1, 0, 0, 0, 3, 0, 0, 0}));

    // The delta form writes only what differs from the defaults.
    FStructValue Defaults(Struct);
    Defaults.At<int32>(First) = 1;
    TArray<uint8> Delta;
    FMemoryWriter DeltaWriter(Delta, true);
    Struct->SerializeUntaggedDelta(DeltaWriter, Value.Memory, Defaults.Memory, Struct);
    // First equals its default (1 == 1), so only Second's four bytes are written.
    EXPECT_EQ(Delta, (TArray<uint8>{3, 0, 0, 0}));
}

TEST_F(TaggedSerializationTest, StoredDataCannotNestListsWithoutBound) {
    // A node holding an array of nodes: stored data decides how deep the lists nest.
    UScriptStruct* Node = NewStruct(u"TaggedTreeNode");
    UArrayProperty* Children = Member<UArrayProperty>(Node, K->ArrayProperty, u"Children");
    // The element struct is Node itself, so stored data can nest Node lists as deep as it likes.
    UStructProperty* Element = Member<UStructProperty>(Children, K->StructProperty, u"Inner", CPF_None, Node);
    Node->LinkProperties(true);
    // Linking lays the node out while its own size is still being computed, so the element takes
    // the node's stride afterwards.
    Element->ElementSize = Node->GetStructStride();
    ASSERT_GT(Element->ElementSize, 0);

    // Each level: a "Children" tag holding one element, whose value is the next level's list.
    auto WriteLevels = [&](int32 Levels) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        TArray<int64> SizeAt;
        TArray<int64> ValueAt;
        for (int32 Level = 0; Level < Levels; ++Level) {
            FPropertyTag Tag = MakeTag(u"Children", NAME_ArrayProperty);
            Tag.ElementType = FName(NAME_StructProperty);
            Writer << Tag;
            SizeAt.Add(Tag.SizePosition);
            ValueAt.Add(Writer.Tell());
            int32 One = 1;
            Writer << One;
        }
        for (int32 Level = Levels - 1; Level >= 0; --Level) {
            // Ends the list of this level's single element.
            WriteEnd(Writer);
            // Measured from just after this level's tag, so it includes the count, every deeper
            // level and this None.
            int32 Size = int32(Writer.Tell() - ValueAt[Level]);
            const int64 End = Writer.Tell();
            Writer.Seek(SizeAt[Level]);
            Writer << Size;
            Writer.Seek(End);
        }
        // Ends the outermost list.
        WriteEnd(Writer);
        return Bytes;
    };

    {
        FStructValue Shallow(Node);
        // Three levels load normally, with one element at the top.
        Load(Node, WriteLevels(3), Shallow);
        EXPECT_EQ(Shallow.At<FScriptArray>(Children).ArrayNum, 1);
    }
    FStructValue Deep(Node);
    // Two thousand levels must stop with an archive error and a "nest too deeply" report.
    const TArray<uint8> DeepBytes = WriteLevels(2000);
    FMemoryReader Reader(DeepBytes, true);
    Node->SerializeTagged(Reader, Deep.Memory, Node, nullptr);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_TRUE(ErrorText().Contains(u"nest too deeply")) << KindTestText(ErrorText());
}

TEST_F(TaggedSerializationTest, ClassDefaultsKeepTransientValuesAndCompareWithTheSuperClass) {
    // The super class describes the object's own part; the class adds two members after it.
    UClass* Super = MakeStruct<UClass>(M->Class, u"TaggedDefaultsBase");
    Super->LinkProperties(true);
    // The base size and alignment are set by hand, so the class's members are laid out after 16
    // bytes.
    Super->StructSize = 16;
    Super->StructAlignment = 8;
    UClass* Class = MakeStruct<UClass>(M->Class, u"TaggedDefaultsClass", Super);
    UIntProperty* Cached = Member<UIntProperty>(Class, P->IntProperty, u"Cached", CPF_Transient);
    UIntProperty* Count = Member<UIntProperty>(Class, P->IntProperty, u"Count");
    Class->LinkProperties(true);
    ASSERT_GE(Count->Offset, 16);

    // 32 bytes hold the 16-byte base and both int members.
    alignas(16) uint8 Defaults[32] = {};
    *Count->ValueAddressIn<int32>(Defaults) = 7;
    *Cached->ValueAddressIn<int32>(Defaults) = 3;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    // The raw buffer is passed to SerializeClassDefaults cast to UObject*.
    Class->SerializeClassDefaults(reinterpret_cast<UObject*>(Defaults), Writer);
    // The defaults counter must be back at 0 once the call returns.
    EXPECT_EQ(Writer.SerializingDefaults, 0);

    alignas(16) uint8 Loaded[32] = {};
    FMemoryReader Reader(Bytes, true);
    Class->SerializeClassDefaults(reinterpret_cast<UObject*>(Loaded), Reader);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.AtEnd());
    // Count round-trips through the class's tag list.
    EXPECT_EQ(*Count->ValueAddressIn<int32>(Loaded), 7);
    // Transient members of class defaults are stored: the defaults counter is up meanwhile.
    EXPECT_EQ(*Cached->ValueAddressIn<int32>(Loaded), 3);
}

namespace TaggedSerializationTests {
// Reads a stored int point (two int32) into a struct of one int32 when the tag holds that type;
// the "Broken" form reads eight bytes and then refuses.
class FMismatchOps : public FNativeStructOps {
public:
    explicit FMismatchOps(bool bInBroken) : FNativeStructOps(4, 4), bBroken(bInBroken) {}
    // The good form reads four bytes into Data. The broken form reads eight and then returns
    // false, leaving Data untouched.
    bool SerializeFromMismatchedTag(const FPropertyTag& Tag, FArchive& Ar, void* Data) const override {
        int32 X = 0, Y = 0;
        Ar << X;
        if (bBroken) {
            Ar << Y;
            return false;
        }
        *static_cast<int32*>(Data) = X;
        return true;
    }
    bool bBroken;
};
} // namespace TaggedSerializationTests

// Each pass uses its own struct names, so the two passes do not collide.
TEST_F(TaggedSerializationTest, MismatchedStructTagsGoToTheNativeConversionAndStayInStep) {
    for (bool bBroken : {false, true}) {
        UScriptStruct* Scalar = NewStruct(bBroken ? u"TaggedScalarBroken" : u"TaggedScalar");
        Member<UIntProperty>(Scalar, P->IntProperty, u"Value");
        Scalar->LinkProperties(true);
        FMismatchOps Ops(bBroken);
        Scalar->NativeStructOps = &Ops;
        // The ops are attached by hand after linking, so they are also marked prepared, and
        // SF_NativeMismatchedTag sends mismatched tags to the hook.
        Scalar->bOpsPrepared = true;
        Scalar->StructFlags |= SF_NativeMismatchedTag;

        UScriptStruct* Holder = NewStruct(bBroken ? u"TaggedMismatchHolderBroken" : u"TaggedMismatchHolder");
        UIntProperty* After = Member<UIntProperty>(Holder, P->IntProperty, u"After");
        UStructProperty* Point = Member<UStructProperty>(Holder, K->StructProperty, u"Point", CPF_None, Scalar);
        Holder->LinkProperties(true);

        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        FPropertyTag Tag = MakeTag(u"Point", NAME_StructProperty);
        Tag.StructName = FName(u"IntPoint");
        int32 X = 12;
        // Only X is written, so the tag states four bytes while the broken hook reads eight.
        WriteTaggedValue(Writer, Tag, [&](FArchive& Ar) { Ar << X; });
        int32 Next = 34;
        WriteTaggedValue(Writer, MakeTag(u"After", NAME_IntProperty), [&](FArchive& Ar) { Ar << Next; });
        WriteEnd(Writer);

        FStructValue Loaded(Holder);
        Load(Holder, Bytes, Loaded);
        // The broken hook refuses, so Point keeps 0; After still loads as 34, which shows the
        // reader put the stream back on the next tag.
        EXPECT_EQ(Loaded.At<int32>(Point), bBroken ? 0 : 12);
        EXPECT_EQ(Loaded.At<int32>(After), 34);
        // Cleared before Ops goes out of scope at the end of the pass.
        Scalar->NativeStructOps = nullptr;
    }
}

TEST_F(TaggedSerializationTest, AStructRenamedThroughTheStructRedirectsStillLoads) {
    UScriptStruct* Inner = NewStruct(u"TaggedRenamedInner");
    UIntProperty* Value = Member<UIntProperty>(Inner, P->IntProperty, u"Value");
    Inner->LinkProperties(true);
    UScriptStruct* Holder = NewStruct(u"TaggedRenamedHolder");
    UStructProperty* Member_ = Member<UStructProperty>(Holder, K->StructProperty, u"Part", CPF_None, Inner);
    Holder->LinkProperties(true);

    // The stored list names the struct by its old name; its nested list holds Value = 9.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    FPropertyTag Tag = MakeTag(u"Part", NAME_StructProperty);
    Tag.StructName = FName(u"TaggedOldInner");
    // The inner WriteTaggedValue patches the nested tag's size before the outer one patches its
    // own.
    WriteTaggedValue(Writer, Tag, [&](FArchive& Ar) {
        int32 Nine = 9;
        WriteTaggedValue(Ar, MakeTag(u"Value", NAME_IntProperty), [&](FArchive& Inside) { Inside << Nine; });
        WriteEnd(Ar);
    });
    WriteEnd(Writer);

    FStructValue Before(Holder);
    Load(Holder, Bytes, Before);
    // With no redirect, the stored struct name does not match, so the nested value is passed over
    // and Value stays 0.
    EXPECT_EQ(*Value->ValueAddressIn<int32>(&Before.At<uint8>(Member_)), 0);

    // The redirect is removed at the end, so later tests do not see it.
    GetLinkerRedirects().StructRedirects.Add(FName(u"TaggedOldInner"), FName(u"TaggedRenamedInner"));
    FStructValue After(Holder);
    Load(Holder, Bytes, After);
    EXPECT_EQ(*Value->ValueAddressIn<int32>(&After.At<uint8>(Member_)), 9);
    GetLinkerRedirects().StructRedirects.Remove(FName(u"TaggedOldInner"));
}

TEST_F(TaggedSerializationTest, ARenamedStructIsAcceptedByItsIdentityGuid) {
    // Built directly: the creation path would make a plain script struct of the metaclass.
    UTaggedGuidStruct* Inner = new UTaggedGuidStruct(EC_InternalConstructor, M->ScriptStruct, RF_Public, Pkg,
                                                     FName(u"TaggedGuidInner"));
    Owned.Add(Inner);
    UIntProperty* Value = Member<UIntProperty>(Inner, P->IntProperty, u"Value");
    Inner->LinkProperties(true);
    UScriptStruct* Holder = NewStruct(u"TaggedGuidHolder");
    UStructProperty* Part = Member<UStructProperty>(Holder, K->StructProperty, u"Part", CPF_None, Inner);
    Holder->LinkProperties(true);

    // A tag written for the property carries the struct's GUID.
    EXPECT_EQ(FPropertyTag(Part, 0, nullptr).StructGuid, FGuid(0x5A11u, 2, 3, 4));

    // Stored under an old name: only the struct's own non-zero GUID lets the value in.
    struct FCase {
        FGuid Stored;
        int32 Expected;
    };
    // A matching GUID loads 9; an all-zero GUID and one differing in a single field both leave 0.
    const FCase Cases[] = {{FGuid(0x5A11u, 2, 3, 4), 9}, {FGuid(), 0}, {FGuid(0x5A11u, 2, 3, 5), 0}};
    for (const FCase& Case : Cases) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        FPropertyTag Tag = MakeTag(u"Part", NAME_StructProperty);
        Tag.StructName = FName(u"TaggedGuidOldName");
        Tag.StructGuid = Case.Stored;
        WriteTaggedValue(Writer, Tag, [&](FArchive& Ar) {
            int32 Nine = 9;
            WriteTaggedValue(Ar, MakeTag(u"Value", NAME_IntProperty), [&](FArchive& Inside) { Inside << Nine; });
            WriteEnd(Ar);
        });
        WriteEnd(Writer);
        FStructValue Loaded(Holder);
        Load(Holder, Bytes, Loaded);
        EXPECT_EQ(*Value->ValueAddressIn<int32>(&Loaded.At<uint8>(Part)), Case.Expected);
    }
}
