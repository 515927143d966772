// Package files with a registered content hash are read whole and checked against the hash when
// the linker lets go of them.
#include "PackageWriterTestHelper.h"

#include "Misc/Paths.h"
#include "Misc/SecureHash.h"

#include <vector>

using namespace PackageWriterTest;

namespace LinkerContentHashTests {

// Registers Hash for the file that LinkerTestBase::Load writes for PackageName.
void RegisterHashFor(const TCHAR* PackageName, const uint8 (&Hash)[20]) {
    std::string Narrow;
    for (const TCHAR* P = PackageName; *P; ++P) Narrow += *P == u'/' ? '_' : char(*P);
    const FString Clean = FPaths::GetCleanFilename(TempPackagePath(Narrow));
    std::vector<uint8> Entry;
    for (int32 i = 0; i < Clean.Len(); ++i) Entry.push_back(uint8(Clean[i]));
    Entry.push_back(0);
    Entry.insert(Entry.end(), Hash, Hash + 20);
    FSHA1::InitializeFileHashesFromBuffer(Entry.data(), int32(Entry.size()), true);
}

} // namespace LinkerContentHashTests

using namespace LinkerContentHashTests;

using LinkerContentHash = LinkerTestBase;

TEST_F(LinkerContentHash, RegisteredFilesAreReadWholeAndCheckedOnClose) {
    struct FCase {
        const TCHAR* PackageName;
        bool bRegister;
        bool bMatching;
    };
    const FCase Cases[] = {
        {u"/Game/HashUnsigned", false, false},
        {u"/Game/HashSigned", true, true},
        {u"/Game/HashTampered", true, false},
    };
    for (const FCase& Case : Cases) {
        FTestPackage P;
        P.AddExport(AddThingClassImports(P), 0, u"Signed", 0x1);
        const TArray<uint8> Bytes = P.Build();
        if (Case.bRegister) {
            uint8 Hash[20];
            FSHA1::HashBuffer(Bytes.GetData(), uint64(Bytes.Num()), Hash);
            if (!Case.bMatching) Hash[7] ^= 0x40;
            RegisterHashFor(Case.PackageName, Hash);
        }
        FLinkerLoad* Linker = Load(Case.PackageName, Bytes);
        ASSERT_NE(Linker, nullptr) << int(&Case - Cases);
        // The linker reads normally whichever reader it has.
        EXPECT_NE(Linker->CreateExport(0), nullptr) << int(&Case - Cases);
        const FString ReaderName = Linker->FileArchive->GetArchiveName();
        if (!Case.bRegister) {
            EXPECT_NE(ReaderName, FString(u"FBufferReaderWithSHA")) << int(&Case - Cases);
            continue;
        }
        EXPECT_EQ(ReaderName, FString(u"FBufferReaderWithSHA")) << int(&Case - Cases);
        // Closing verifies: a file changed after it was signed answers false.
        EXPECT_EQ(Linker->FileArchive->Close(), Case.bMatching) << int(&Case - Cases);
    }
}
