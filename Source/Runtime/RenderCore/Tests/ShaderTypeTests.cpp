// Shader and vertex factory types: registered by their static type objects before the entry
// function, found by name, and stored in archives by name so that a type removed since the data
// was written loads as null without disturbing the rest of the stream.
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Shader.h"
#include "UObject/NameTypes.h"
#include "VertexFactory.h"

#include "ShaderTestTypes.h"

#include <gtest/gtest.h>

namespace ShaderTypeTests {

using namespace ShaderTestTypes;


// Registered the way every shader and vertex factory class registers: a static type object.
FShaderType GStartUpPixelShaderType(u"FStartUpTestPS", u"StartUpTestPixelShader", u"Main", SF_Pixel, ConstructNothing);
// Constructed during static initialization, before any test runs, so it is already on the type
// list when the first test looks.
FVertexFactoryType GStartUpVertexFactoryType(u"FStartUpTestVertexFactory", u"StartUpTestVertexFactory",
                                             VFF_UsedWithMaterials | VFF_SupportsStaticLighting, nullptr, ShouldCacheAlways,
                                             ModifyNothing, NoTessellation);

// Walks the singly linked list from Head through GetNext and compares by pointer; it works for
// both type classes because each exposes GetNext.
template <typename TypeList>
bool IsInList(const TypeList* Head, const TypeList* Type) {
    for (const TypeList* It = Head; It; It = It->GetNext()) {
        if (It == Type) return true;
    }
    return false;
}

TEST(ShaderTypeTest, StaticTypesAreRegisteredAndFoundByName) {
    EXPECT_TRUE(IsInList(FShaderType::GetTypeList(), &GStartUpPixelShaderType));
    EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FStartUpTestPS"), &GStartUpPixelShaderType);
    // A lowercase FName finds the same type, so lookup by name ignores case.
    EXPECT_EQ(FShaderType::GetShaderTypeByName(FName(u"fstartuptestps")), &GStartUpPixelShaderType);
    EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FNeverRegisteredPS"), nullptr);
    EXPECT_EQ(GStartUpPixelShaderType.GetFrequency(), SF_Pixel);

    EXPECT_TRUE(IsInList(FVertexFactoryType::GetTypeList(), &GStartUpVertexFactoryType));
    EXPECT_EQ(FVertexFactoryType::GetVFByName(FName(u"FStartUpTestVertexFactory")), &GStartUpVertexFactoryType);
    EXPECT_TRUE(GStartUpVertexFactoryType.HasFlag(VFF_SupportsStaticLighting));
    EXPECT_FALSE(GStartUpVertexFactoryType.HasFlag(VFF_SupportsPositionOnly));
}

TEST(ShaderTypeTest, TypesMadeLaterJoinTheRegistryAndLeaveItWhenDestroyed) {
    // The name map exists by now: a later type must be added to it, not only to the list.
    ASSERT_NE(FShaderType::GetShaderTypeByName(u"FStartUpTestPS"), nullptr);
    int32 FirstIndex;
    {
        FShaderType First(u"FLateTestVS", u"LateTest", u"MainVS", SF_Vertex, ConstructNothing);
        FShaderType Second(u"FLateTestCS", u"LateTest", u"MainCS", SF_Compute, ConstructNothing);
        // Hash indices are handed out in construction order, so Second gets FirstIndex + 1; new
        // types are linked at the head, which is why Second is now GetTypeList().
        FirstIndex = First.GetHashIndex();
        EXPECT_EQ(Second.GetHashIndex(), FirstIndex + 1);
        EXPECT_EQ(FShaderType::GetTypeList(), &Second);
        EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FLateTestVS"), &First);
        EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FLateTestCS"), &Second);

        // Vertex factory types count on their own.
        FVertexFactoryType LateFactory(u"FLateTestVertexFactory", u"LateTest", 0, nullptr, ShouldCacheAlways, ModifyNothing, NoTessellation);
        // Vertex factory types have their own counter, one past the static factory type's index.
        EXPECT_EQ(LateFactory.GetHashIndex(), GStartUpVertexFactoryType.GetHashIndex() + 1);
        EXPECT_EQ(FVertexFactoryType::GetVFByName(FName(u"FLateTestVertexFactory")), &LateFactory);
    }
    // The destructors at the end of the scope removed all three names from lookup.
    EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FLateTestVS"), nullptr);
    EXPECT_EQ(FShaderType::GetShaderTypeByName(u"FLateTestCS"), nullptr);
    EXPECT_EQ(FVertexFactoryType::GetVFByName(FName(u"FLateTestVertexFactory")), nullptr);
    EXPECT_TRUE(IsInList(FShaderType::GetTypeList(), &GStartUpPixelShaderType));
    // Unlinking from the middle of the list keeps the rest reachable.
    {
        // Created with new so it can be destroyed before Newer; Newer sits at the head, so Older's
        // unlink happens inside the list.
        FShaderType* const Older = new FShaderType(u"FOlderTestPS", u"LateTest", u"Main", SF_Pixel, ConstructNothing);
        FShaderType Newer(u"FNewerTestPS", u"LateTest", u"Main", SF_Pixel, ConstructNothing);
        delete Older;
        EXPECT_EQ(FShaderType::GetTypeList(), &Newer);
        EXPECT_TRUE(IsInList(FShaderType::GetTypeList(), &GStartUpPixelShaderType));
    }
}

TEST(ShaderTypeTest, ReferencesRoundTripByNameAndAMissingTypeLoadsAsNull) {
    // Created with new so both can be deleted between writing and reading, like types removed
    // since the data was written.
    FShaderType* const Removed = new FShaderType(u"FRemovedTestPS", u"Removed", u"Main", SF_Pixel, ConstructNothing);
    FVertexFactoryType* const RemovedFactory =
        new FVertexFactoryType(u"FRemovedTestVertexFactory", u"Removed", 0, nullptr, ShouldCacheAlways, ModifyNothing, NoTessellation);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FShaderType* ShaderRefs[] = {&GStartUpPixelShaderType, Removed, nullptr};
    FVertexFactoryType* FactoryRefs[] = {&GStartUpVertexFactoryType, RemovedFactory, nullptr};
    // Written after the references; reading it back unchanged shows each reference, removed and
    // null ones too, took exactly the bytes it wrote.
    int32 Trailer = 0x5A5A1234;
    for (FShaderType*& Ref : ShaderRefs) Writer << Ref;
    for (FVertexFactoryType*& Ref : FactoryRefs) Writer << Ref;
    Writer << Trailer;
    delete Removed;
    delete RemovedFactory;

    FMemoryReader Reader(Bytes);
    // Preset to non-null values so null results show the reader set them rather than leaving them
    // alone.
    FShaderType* LoadedShaders[3] = {Removed, Removed, Removed};
    FVertexFactoryType* LoadedFactories[3] = {RemovedFactory, RemovedFactory, RemovedFactory};
    int32 LoadedTrailer = 0;
    for (FShaderType*& Ref : LoadedShaders) Reader << Ref;
    for (FVertexFactoryType*& Ref : LoadedFactories) Reader << Ref;
    Reader << LoadedTrailer;

    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(LoadedShaders[0], &GStartUpPixelShaderType);
    EXPECT_EQ(LoadedShaders[1], nullptr);
    EXPECT_EQ(LoadedShaders[2], nullptr);
    EXPECT_EQ(LoadedFactories[0], &GStartUpVertexFactoryType);
    EXPECT_EQ(LoadedFactories[1], nullptr);
    EXPECT_EQ(LoadedFactories[2], nullptr);
    EXPECT_EQ(LoadedTrailer, Trailer);
}

} // namespace ShaderTypeTests
