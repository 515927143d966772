/*
 * Tests the hardware details string: registered Key=Value pairs joined by ", " in the order each
 * key was first registered.
 */
#include "HardwareInfo.h"

#include <gtest/gtest.h>

TEST(HardwareInfoTests, PairsJoinInRegistrationOrderAndALaterValueKeepsItsPlace) {
    EXPECT_EQ(GetHardwareDetailsString(), FString());
    RegisterHardwareInfo(FName(u"RHI"), FString(u"D3D11"));
    EXPECT_EQ(GetHardwareDetailsString(), FString(u"RHI=D3D11"));
    RegisterHardwareInfo(FName(u"GPU"), FString(u"Model=7, rev 2"));
    // Re-registering RHI replaces its value but keeps it ahead of GPU.
    RegisterHardwareInfo(FName(u"RHI"), FString(u"OpenGL"));
    EXPECT_EQ(GetHardwareDetailsString(), FString(u"RHI=OpenGL, GPU=Model=7, rev 2"));
}
