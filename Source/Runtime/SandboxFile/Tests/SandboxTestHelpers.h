// Helpers of the sandbox tests: folders of their own below the engine's root (so that paths
// are redirected) and below /tmp (outside the root), and a layer over the physical layer.
#pragma once

#include "FileTestHelpers.h"
#include "IPlatformFileSandboxWrapper.h"
#include "Misc/Paths.h"
#include "Windows/WindowsPlatformFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace SandboxTest {

// A fresh folder below a directory of the root, removed at the end.
class FRootFolder {
public:
    explicit FRootFolder(const FString& Parent) {
        FString Full = FPaths::ConvertRelativePathToFull(Parent);
        GetPhysicalPlatformFile().CreateDirectoryTree(*Full);
        if (Full.EndsWith(u"/")) Full = Full.LeftChop(1);
        std::string Template = FileText(Full) + "/fw-sandbox-XXXXXX";
        if (::mkdtemp(Template.data())) Native = Template;
        // Tests must never run on an empty name: it would stand for the program's own folder.
        if (Native.empty()) std::abort();
    }
    ~FRootFolder() {
        if (!Native.empty()) std::system(("rm -rf '" + Native + "'").c_str());
    }
    FString operator()(const char* Relative = "") const {
        return FString((Relative[0] ? Native + "/" + Relative : Native).c_str());
    }
    std::string Name() const { return Native.substr(Native.rfind('/') + 1); }
    std::string Native;
};

inline bool WriteThrough(IPlatformFile& Layer, const FString& Path, const std::string& Contents) {
    Layer.CreateDirectoryTree(*FPaths::GetPath(Path));
    std::unique_ptr<IFileHandle> Handle(Layer.OpenWrite(*Path));
    return Handle && Handle->Write(reinterpret_cast<const uint8*>(Contents.data()), int64(Contents.size()));
}

inline std::string ReadThrough(IPlatformFile& Layer, const FString& Path) {
    std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*Path));
    if (!Handle) return "<unopened>";
    std::string Contents(size_t(Handle->Size()), '\0');
    return Handle->Read(reinterpret_cast<uint8*>(Contents.data()), int64(Contents.size())) ? Contents : "<failed>";
}

// A sandbox layer over the physical layer with its sandbox in a temporary folder.
class FSandboxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string Switch = "-Sandbox=" + FileText(Box("Sandbox"));
        ASSERT_TRUE(Layer.Initialize(&GetPhysicalPlatformFile(), *FString(Switch.c_str())));
    }
    FTempFolder Box;
    FSandboxFileLayer Layer;
};

} // namespace SandboxTest
