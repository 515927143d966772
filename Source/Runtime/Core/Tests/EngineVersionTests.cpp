/*
 * Checks the engine version type: how the changelist shares its 32 bits with a licensee flag,
 * which pairs of versions count as compatible, and how far ToString writes. The tests use only the
 * public accessors, so they pin the observable rules and not the storage. GEngineVersion is the
 * process-wide version, and its expected text fixes each of its components.
 */
#include "Misc/EngineVersion.h"

#include <gtest/gtest.h>

#include <string>

TEST(EngineVersionTest, ChangelistKeepsTheLicenseeBitApart) {
    // The top bit 0x80000000 is the licensee flag, and GetChangelist masks it off, so 0x80000000 |
    // 200 reads back as 200.
    const FEngineVersionBase Licensee(4, 8, 3, 0x80000000u | 200);
    EXPECT_EQ(Licensee.GetChangelist(), 200u);
    EXPECT_TRUE(Licensee.IsLicenseeVersion());
    EXPECT_TRUE(Licensee.IsPromotedBuild());
    // A promoted build needs a nonzero changelist after masking. The flag alone (changelist 0) and
    // the default version are not promoted.
    EXPECT_FALSE(FEngineVersionBase(4, 8, 3, 0x80000000u).IsPromotedBuild());
    EXPECT_FALSE(FEngineVersionBase().IsPromotedBuild());
}

TEST(EngineVersionTest, CompatibleUnlessTheOtherIsStrictlyNewer) {
    struct FCase {
        FEngineVersionBase This;
        FEngineVersionBase Other;
        bool bCompatible;
    };
    // Or'd into a changelist to mark a licensee build, as the rows below do.
    const uint32 L = FEngineVersionBase::LicenseeBit;
    // The rows read as follows. A zero changelist on either side is compatible whatever the
    // numbers. A licensee flag on only one side at an equal triple is compatible. Otherwise Other
    // must not be newer by major, then minor, then patch, then changelist. For example, 4.8.3-100
    // against 4.8.3-200 is false, but against licensee 4.8.3-200 it is true, and 4.9.0 beats 4.8.9
    // whatever the patch.
    const FCase Cases[] = {
        {{4, 8, 3, 100}, {4, 8, 4, 50}, false},    // newer patch
        {{4, 8, 3, 100}, {4, 9, 0, 0}, true},      // no changelist
        {{4, 8, 3, 0}, {5, 0, 0, 10}, true},       // no changelist on this side
        {{4, 8, 3, 100}, {4, 8, 3, L | 200}, true}, // licensee against non-licensee
        {{4, 8, 3, 100}, {4, 8, 3, 200}, false},   // newer changelist
        {{4, 8, 3, 200}, {4, 8, 3, 100}, true},    // older changelist
        {{4, 8, 3, L | 100}, {4, 8, 3, L | 200}, false},
        {{4, 8, 3, 100}, {4, 8, 3, 100}, true},    // equal
        {{4, 9, 0, 100}, {4, 8, 9, 999}, true},    // older minor wins over a larger patch
        {{4, 8, 3, 100}, {5, 0, 0, 1}, false},     // newer major
        {{5, 0, 0, 1}, {4, 99, 99, 999}, true},
    };
    for (const FCase& Case : Cases) {
        // The message names the failing row by its two triples.
        EXPECT_EQ(Case.This.IsCompatibleWith(Case.Other), Case.bCompatible)
            << Case.This.GetMajor() << "." << Case.This.GetMinor() << "." << Case.This.GetPatch() << " vs "
            << Case.Other.GetMajor() << "." << Case.Other.GetMinor() << "." << Case.Other.GetPatch();
    }
}

TEST(EngineVersionTest, ToStringWritesUpToTheAskedComponent) {
    // ToString returns an FString, and dereferencing it gives its character buffer. That buffer is
    // copied into a u16string so EXPECT_EQ compares text, not pointers.
    auto Text = [](const FEngineVersion& Version, EVersionComponent Last) { return std::u16string(*Version.ToString(Last)); };
    EXPECT_EQ(Text(GEngineVersion, EVersionComponent::Major), u"4");
    EXPECT_EQ(Text(GEngineVersion, EVersionComponent::Minor), u"4.8");
    EXPECT_EQ(Text(GEngineVersion, EVersionComponent::Patch), u"4.8.3");
    EXPECT_EQ(Text(GEngineVersion, EVersionComponent::Changelist), u"4.8.3-2634408");
    // Each later component extends the text before it: the changelist follows '-', the branch
    // follows '+'.
    EXPECT_EQ(Text(GEngineVersion, EVersionComponent::Branch), u"4.8.3-2634408+++depot+VT4-Releases+4.8");
    EXPECT_EQ(GEngineVersion.GetChangelist(), 2634408u);
    EXPECT_FALSE(GEngineVersion.IsLicenseeVersion());

    // No branch: stops after the changelist. The licensee bit is not printed.
    const FEngineVersion Licensee(1, 2, 3, FEngineVersionBase::LicenseeBit | 77, FString());
    EXPECT_EQ(Text(Licensee, EVersionComponent::Branch), u"1.2.3-77");
    // A default version is all zeros, and ToString with no argument still prints the changelist.
    EXPECT_EQ(std::u16string(*FEngineVersion().ToString()), u"0.0.0-0");
}
