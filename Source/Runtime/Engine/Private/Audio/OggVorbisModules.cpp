#include "Audio/OggVorbisModules.h"

#include "Audio/OggVorbisImports.h"
#include "HAL/PlatformProcess.h"

namespace {

// Debian's libraries by their shared-object names: the dynamic loader finds them in the system's
// library folders. The container and codec libraries go first so that the file-level library binds
// to the copies already loaded.
constexpr const TCHAR* OggVorbisLibraryNames[] = {TEXT("libogg.so.0"), TEXT("libvorbis.so.0"),
                                                  TEXT("libvorbisfile.so.3")};

template <typename FunctionType>
bool ResolveExport(void* Library, const TCHAR* Name, FunctionType& Function) {
    Function = reinterpret_cast<FunctionType>(FPlatformProcess::GetDllExport(Library, Name));
    return Function != nullptr;
}

FOggVorbisImports ResolvedImports;

const FOggVorbisImports* LoadImports() {
    void* FileLibrary = nullptr;
    for (const TCHAR* Name : OggVorbisLibraryNames) {
        // Kept loaded for the life of the process: decoders may run until exit.
        void* Library = FPlatformProcess::GetDllHandle(Name);
        if (!Library) return nullptr;
        FileLibrary = Library;
    }
    FOggVorbisImports& I = ResolvedImports;
    const bool bAll = ResolveExport(FileLibrary, TEXT("ov_open_callbacks"), I.OpenCallbacks) &&
                      ResolveExport(FileLibrary, TEXT("ov_info"), I.Info) &&
                      ResolveExport(FileLibrary, TEXT("ov_pcm_total"), I.PcmTotal) &&
                      ResolveExport(FileLibrary, TEXT("ov_time_total"), I.TimeTotal) &&
                      ResolveExport(FileLibrary, TEXT("ov_read"), I.Read) &&
                      ResolveExport(FileLibrary, TEXT("ov_pcm_seek_page"), I.PcmSeekPage) &&
                      ResolveExport(FileLibrary, TEXT("ov_pcm_seek"), I.PcmSeek) &&
                      ResolveExport(FileLibrary, TEXT("ov_time_seek"), I.TimeSeek) &&
                      ResolveExport(FileLibrary, TEXT("ov_halfrate"), I.HalfRate) &&
                      ResolveExport(FileLibrary, TEXT("ov_clear"), I.Clear);
    return bAll ? &I : nullptr;
}

} // namespace

const FOggVorbisImports* GetOggVorbisImports() {
    // Initialised once, under the language's guard: the audio device's start-up and the first
    // decoder may race, and a failed load stays failed.
    static const FOggVorbisImports* const Imports = LoadImports();
    return Imports;
}

void LoadOggVorbisModules() { GetOggVorbisImports(); }

bool AreOggVorbisModulesLoaded() { return GetOggVorbisImports() != nullptr; }
