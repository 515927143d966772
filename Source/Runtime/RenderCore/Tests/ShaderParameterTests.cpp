// Parameter binding records: filled by name from a compiled shader's parameter map, optional or
// mandatory, and stored with the shader in their own field order.
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "ShaderParameterMap.h"
#include "ShaderParameters.h"

#include <gtest/gtest.h>

namespace ShaderParameterTests {

// Each test starts from three allocations; the first test shows the order of arguments after the
// name as buffer index, base index and size, so WorldToClip is buffer 1, base 16, 64 bytes.
class ShaderParameterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Map.AddParameterAllocation(u"WorldToClip", 1, 16, 64);
        Map.AddParameterAllocation(u"DiffuseTexture", 0, 3, 2);
        Map.AddParameterAllocation(u"View", 4, 2, 0);
    }
    FShaderParameterMap Map;
};

TEST_F(ShaderParameterTest, EachRecordKeepsItsShareOfTheAllocation) {
    FShaderParameter Loose;
    // Bind copies the named allocation's buffer index, base index and size into the record and
    // marks it bound.
    Loose.Bind(Map, u"WorldToClip");
    EXPECT_EQ(Loose.GetBufferIndex(), 1);
    EXPECT_EQ(Loose.GetBaseIndex(), 16);
    EXPECT_EQ(Loose.GetNumBytes(), 64);
    EXPECT_TRUE(Loose.IsBound());

    FShaderResourceParameter Resource;
    Resource.Bind(Map, u"DiffuseTexture");
    // For a resource record the allocation's size is read as the resource count: DiffuseTexture's
    // (0, 3, 2) gives base 3 and 2 resources.
    EXPECT_EQ(Resource.GetBaseIndex(), 3);
    EXPECT_EQ(Resource.GetNumResources(), 2);

    // A uniform buffer's allocation has size 0: it is bound all the same.
    FShaderUniformBufferParameter Buffer;
    Buffer.Bind(Map, u"View");
    EXPECT_TRUE(Buffer.IsBound());
    EXPECT_EQ(Buffer.GetBaseIndex(), 2);
}

TEST_F(ShaderParameterTest, AnOptionalMissingNameKeepsValuesButUnbindsABuffer) {
    FShaderParameter Loose;
    Loose.Bind(Map, u"WorldToClip");
    // Flags SPF_Optional, 2 and all bits set: in every case a missing name leaves the values from
    // the earlier bind in place.
    for (const uint32 Flags : {uint32(SPF_Optional), 2u, 0xFFFFFFFFu}) {
        Loose.Bind(Map, u"Missing", Flags);
        EXPECT_EQ(Loose.GetBaseIndex(), 16);
        EXPECT_EQ(Loose.GetNumBytes(), 64);
    }
    FShaderResourceParameter Resource;
    // A fresh resource record bound to a missing name stays unbound.
    Resource.Bind(Map, u"Missing", 2);
    EXPECT_FALSE(Resource.IsBound());

    FShaderUniformBufferParameter Buffer;
    Buffer.Bind(Map, u"View");
    // A missing name clears the bound state of a bound buffer record but leaves its base index at
    // 2.
    Buffer.Bind(Map, u"Missing");
    EXPECT_FALSE(Buffer.IsBound());
    EXPECT_EQ(Buffer.GetBaseIndex(), 2);
}

TEST_F(ShaderParameterTest, ContainsDoesNotMarkAnAllocationButBindDoes) {
    EXPECT_TRUE(Map.ContainsParameter(u"WorldToClip"));
    EXPECT_FALSE(Map.ContainsParameter(u"Missing"));
    // ContainsParameter above left the allocation unmarked; only Bind sets bBound.
    EXPECT_FALSE(Map.FindAllocation(u"WorldToClip")->bBound);
    FShaderParameter Loose;
    Loose.Bind(Map, u"WorldToClip");
    EXPECT_TRUE(Map.FindAllocation(u"WorldToClip")->bBound);
}

TEST_F(ShaderParameterTest, RecordsRoundTripInTheirStoredOrder) {
    FShaderParameter Loose;
    Loose.Bind(Map, u"WorldToClip");
    FShaderResourceParameter Resource;
    Resource.Bind(Map, u"DiffuseTexture");
    FShaderUniformBufferParameter Buffer;
    Buffer.Bind(Map, u"View");

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Written in this order and read back in the same order below.
    Writer << Loose << Resource << Buffer;
    // Base index, size, buffer index; then base index, count; then base index and a 4-byte flag.
    const uint8 Expected[] = {16, 0, 64, 0, 1, 0, 3, 0, 2, 0, 2, 0, 1, 0, 0, 0};
    ASSERT_EQ(Bytes.Num(), int32(sizeof(Expected)));
    for (int32 Index = 0; Index < Bytes.Num(); ++Index) EXPECT_EQ(Bytes[Index], Expected[Index]) << "byte " << Index;

    FShaderParameter LoadedLoose;
    FShaderResourceParameter LoadedResource;
    FShaderUniformBufferParameter LoadedBuffer;
    FMemoryReader Reader(Bytes);
    Reader << LoadedLoose << LoadedResource << LoadedBuffer;
    // Reading took exactly the 16 bytes without running short.
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(LoadedLoose.GetBufferIndex(), 1);
    EXPECT_EQ(LoadedLoose.GetBaseIndex(), 16);
    EXPECT_EQ(LoadedLoose.GetNumBytes(), 64);
    EXPECT_EQ(LoadedResource.GetBaseIndex(), 3);
    EXPECT_EQ(LoadedResource.GetNumResources(), 2);
    EXPECT_TRUE(LoadedBuffer.IsBound());
    EXPECT_EQ(LoadedBuffer.GetBaseIndex(), 2);
}

using ShaderParameterDeathTest = ShaderParameterTest;

TEST_F(ShaderParameterDeathTest, AMandatoryMissingNameIsFatalWithItsName) {
    // With the threadsafe style each EXPECT_DEATH runs the test again in a child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is matched as a regular expression against the child's output and includes
    // the parameter's name.
    EXPECT_DEATH(FShaderParameter().Bind(Map, u"LostConstant", SPF_Mandatory),
                 "Failure to bind non-optional shader parameter LostConstant!  The parameter is either not present");
    EXPECT_DEATH(FShaderResourceParameter().Bind(Map, u"LostTexture", SPF_Mandatory),
                 "Failure to bind non-optional shader resource parameter LostTexture!  ");
    // A uniform buffer record reports with the same resource-parameter wording as a resource
    // record.
    EXPECT_DEATH(FShaderUniformBufferParameter().Bind(Map, u"LostBuffer", SPF_Mandatory),
                 "Failure to bind non-optional shader resource parameter LostBuffer!  ");
}

} // namespace ShaderParameterTests
