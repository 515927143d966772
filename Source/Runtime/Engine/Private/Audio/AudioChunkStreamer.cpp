/*
 * Keeps the chunks of streamed sound waves in memory on demand. Each added wave gets a record
 * whose committed chunk list is moved toward its wanted list by loading and freeing buffers.
 * Voices playing streamed waves are kept in a priority-ordered list with a cap. Each
 * UpdateStreaming turns their playing positions into chunk requests and hands those requests only
 * to records with no load in flight. A record's LoadState is 0 when idle, 1 when a finished load
 * waits to be committed, and higher while reads are still counted. Readers see only committed
 * chunks, through FindResidentChunk.
 */
#include "Audio/AudioChunkStreamer.h"

#include "Audio/AudioVoice.h"
#include "Audio/SoundWave.h"
#include "Audio/StreamedWaveData.h"
#include "Audio/WavePlayback.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Compression.h"
#include "Serialization/AsyncIOSystemBase.h"

#include <algorithm>

namespace {

constexpr int32 NormalReadPriority = 1;
constexpr int32 UrgentReadPriority = 2;

// Linear search, so lists stay small and free of duplicates.
void AddUniqueIndex(TArray<int32>& List, int32 Index) {
    if (!List.Contains(Index)) List.Add(Index);
}

// Entries of From missing from Other, each once, in From's order.
TArray<int32> Missing(const TArray<int32>& From, const TArray<int32>& Other) {
    TArray<int32> Result;
    for (int32 Index : From) {
        if (!Other.Contains(Index)) AddUniqueIndex(Result, Index);
    }
    return Result;
}

}  // namespace

FAudioChunkStreamer& FAudioChunkStreamer::Get() {
    // Never destroyed: sound waves leave it from their destructors, which may run at exit.
    static FAudioChunkStreamer* Streamer = new FAudioChunkStreamer();
    return *Streamer;
}

FAudioChunkStreamer::~FAudioChunkStreamer() {
    // Each record is drained before its buffers are freed, so destruction can wait on outstanding
    // reads.
    for (auto& Pair : StreamedWaves) DestroyRecord(Pair.Value);
    StreamedWaves.Empty();
}

USoundWave* FAudioChunkStreamer::StreamedWaveOf(const FAudioVoice* Voice) {
    const FWavePlayback* Playback = Voice ? Voice->GetBoundPlayback() : nullptr;
    USoundWave* Wave = Playback ? Playback->SoundWave : nullptr;
    // Only waves flagged as streaming count; a voice with no playback or wave yields null.
    return Wave && Wave->bStreaming ? Wave : nullptr;
}

FStreamedSoundWaveRecord* FAudioChunkStreamer::AddSoundWave(USoundWave* Wave) {
    // Waves that do not stream or have no chunks get no record; an existing record is returned
    // instead of a second one.
    if (!Wave || !Wave->bStreaming || Wave->GetNumChunks() == 0) return nullptr;
    if (FStreamedSoundWaveRecord* const* Existing = StreamedWaves.Find(Wave)) return *Existing;
    auto* Record = new FStreamedSoundWaveRecord();
    Record->Wave = Wave;
    // The first chunk is read now and stays: playback starts without waiting for IO.
    FResidentAudioChunk First;
    First.Capacity = First.UsedSize = Wave->GetChunkSize(0);
    First.Data = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(First.Capacity)));
    Wave->CopyChunkData(0, &First.Data);
    Record->ChunkBuffers.Add(First);
    Record->CommittedChunks.Add(0);
    Record->WantedChunks.Add(0);
    StreamedWaves.Add(Wave, Record);
    return Record;
}

void FAudioChunkStreamer::DestroyRecord(FStreamedSoundWaveRecord* Record) {
    while (UpdateRecordStatus(*Record)) FPlatformProcess::Sleep(0.0f);
    for (FResidentAudioChunk& Chunk : Record->ChunkBuffers) FMemoryOps::Free(Chunk.Data);
    delete Record;
}

void FAudioChunkStreamer::RemoveSoundWave(USoundWave* Wave) {
    // A queued request is dropped first, so UpdateStreaming cannot recreate state for the
    // departing wave.
    ChunkRequests.Remove(Wave);
    FStreamedSoundWaveRecord* Record = StreamedWaves.FindRef(Wave);
    if (!Record) return;
    DestroyRecord(Record);
    StreamedWaves.Remove(Wave);
}

bool FAudioChunkStreamer::IsStreamedSoundWave(const USoundWave* Wave) const {
    return StreamedWaves.Contains(const_cast<USoundWave*>(Wave));
}

bool FAudioChunkStreamer::IsWaveLoading(USoundWave* Wave) {
    FStreamedSoundWaveRecord* Record = StreamedWaves.FindRef(Wave);
    // True while a load is pending or in flight; the call itself may also start or commit a load.
    return Record && UpdateRecordStatus(*Record);
}

bool FAudioChunkStreamer::UpdateRecordStatus(FStreamedSoundWaveRecord& Record) {
    const int32 State = FPlatformAtomics::AtomicRead(&Record.LoadState);
    const TArray<int32> ToLoad = Missing(Record.WantedChunks, Record.CommittedChunks);
    const TArray<int32> ToFree = Missing(Record.CommittedChunks, Record.WantedChunks);
    // Nothing to do leaves LoadState untouched, whatever its value.
    if (ToLoad.Num() == 0 && ToFree.Num() == 0) return false;
    // State 1 means every counted read is done: the count drops to idle and the wanted list
    // becomes the committed one. Above 1, reads are still running and nothing changes.
    if (State == 1) {
        FPlatformAtomics::InterlockedDecrement(&Record.LoadState);
        Record.CommittedChunks = Record.WantedChunks;
        return false;
    }
    // A free-only change also goes through StartLoad. It sets the state to 1 and frees at once,
    // and the next call commits. The caller gets true either way.
    if (State == 0) StartLoad(Record, ToLoad, ToFree);
    return true;
}

void FAudioChunkStreamer::StartLoad(FStreamedSoundWaveRecord& Record, const TArray<int32>& ToLoad, const TArray<int32>& ToFree) {
    TArray<int32> FreePositions;
    // Positions are gathered before loading, so buffers of chunks leaving can be reused for chunks
    // arriving.
    for (int32 Position = 0; Position < Record.ChunkBuffers.Num(); ++Position) {
        if (ToFree.Contains(Record.ChunkBuffers[Position].Index)) FreePositions.Add(Position);
    }
    if (ToLoad.Num() == 0) {
        Record.LoadState = 1;
    } else {
        // One count held while the reads are issued, so a fast read cannot signal completion early.
        Record.LoadState = 2;
        USoundWave* Wave = Record.Wave;
        for (int32 ChunkIndex : ToLoad) {
            const int32 Size = Wave->GetChunkSize(ChunkIndex);
            int32 Position = -1;
            for (int32 Candidate = 0; Candidate < FreePositions.Num(); ++Candidate) {
                // The first freed buffer large enough is reused. For example, freed capacities
                // [4096, 8192] and a 6000-byte chunk take the 8192 buffer, and the 4096 one is
                // released at the end.
                if (Record.ChunkBuffers[FreePositions[Candidate]].Capacity >= Size) {
                    Position = FreePositions[Candidate];
                    FreePositions.RemoveAt(Candidate);
                    break;
                }
            }
            if (Position < 0) {
                FResidentAudioChunk Added;
                Added.Data = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Size)));
                Added.Capacity = Size;
                Position = Record.ChunkBuffers.Add(Added);
            }
            FResidentAudioChunk& Chunk = Record.ChunkBuffers[Position];
            Chunk.UsedSize = Size;
            Chunk.Index = ChunkIndex;
            // One count per chunk. The reads get LoadState's address, and the record is treated as
            // finished only once the count is back down to 1.
            FPlatformAtomics::InterlockedIncrement(&Record.LoadState);

            const FByteBulkData& Bulk = Wave->CookedStreamData->ChunkList[ChunkIndex]->ChunkBulk;
            FIOSystem* IO = Bulk.IsBulkDataLoaded() || Bulk.GetFilename().IsEmpty() ? nullptr : FAsyncIOSystemBase::Get();
            if (!IO) {
                // Data already in memory (or with no file to read it from) is copied at once.
                Wave->CopyChunkData(ChunkIndex, &Chunk.Data);
                FPlatformAtomics::InterlockedDecrement(&Record.LoadState);
                continue;
            }
            const int32 Priority = Record.bUrgentReads ? UrgentReadPriority : NormalReadPriority;
            const uint64 Id = Bulk.IsStoredCompressedOnDisk()
                                  ? IO->QueueCompressedRead(Bulk.GetFilename(), Bulk.GetBulkDataOffsetInFile(), Bulk.GetBulkDataSizeOnDisk(),
                                                            Size, Chunk.Data, CompressZlib, &Record.LoadState, Priority)
                                  : IO->QueueRead(Bulk.GetFilename(), Bulk.GetBulkDataOffsetInFile(), Bulk.GetBulkDataSizeOnDisk(),
                                                  Chunk.Data, &Record.LoadState, Priority);
            // Read ids are kept unique; they are cleared when a new request is applied.
            if (!Record.ReadIds.Contains(Id)) Record.ReadIds.Add(Id);
        }
        // Releases the count held while issuing. If every chunk was copied at once, this leaves
        // LoadState at 1, ready to commit.
        FPlatformAtomics::InterlockedDecrement(&Record.LoadState);
    }
    // Highest position first, so the lower positions stay where they are.
    FreePositions.Sort([](int32 A, int32 B) { return A > B; });
    for (int32 Position : FreePositions) {
        FMemoryOps::Free(Record.ChunkBuffers[Position].Data);
        Record.ChunkBuffers.RemoveAt(Position);
    }
}

void FAudioChunkStreamer::UpdateStreaming() {
    // First, every record advances: finished loads commit and pending ones start.
    for (auto& Pair : StreamedWaves) UpdateRecordStatus(*Pair.Value);

    for (FAudioVoice* Voice : StreamedVoices) {
        USoundWave* Wave = StreamedWaveOf(Voice);
        FStreamedSoundWaveRecord* Record = Wave ? StreamedWaves.FindRef(Wave) : nullptr;
        // Voices whose record is busy add nothing this update, so a request never changes under a
        // load in flight.
        if (!Record || Record->LoadState != 0) continue;
        FSoundChunkRequest* Request = ChunkRequests.Find(Wave);
        if (!Request) {
            ChunkRequests.Add(Wave, FSoundChunkRequest());
            Request = ChunkRequests.Find(Wave);
        }
        // Chunk 0 is always kept so the wave can restart without waiting.
        AddUniqueIndex(Request->ChunkIndices, 0);
        Request->bUrgent = false;
        const int32 Current = Voice->GetPlayingChunkIndex();
        const int32 NumChunks = Wave->GetNumChunks();
        if (Current >= 0 && Current < NumChunks) {
            AddUniqueIndex(Request->ChunkIndices, Current);
            // The next chunk wraps to the start. With 4 chunks and the voice in chunk 3, the
            // request is {0, 3}, because (3 + 1) % 4 is 0.
            AddUniqueIndex(Request->ChunkIndices, (Current + 1) % NumChunks);
            // Past half of the chunk the next one is needed soon.
            Request->bUrgent = !Record->CommittedChunks.Contains(Current) ||
                               Voice->GetPlayingChunkOffset() > Wave->GetChunkSize(Current) / 2;
        }
    }

    TArray<USoundWave*> Waves;
    ChunkRequests.GenerateKeyArray(Waves);
    // Keys are copied so requests can be removed while walking them.
    for (USoundWave* Wave : Waves) {
        FStreamedSoundWaveRecord* Record = StreamedWaves.FindRef(Wave);
        if (!Record) {
            ChunkRequests.Remove(Wave);
            continue;
        }
        // Requests for busy records wait in the map for a later update.
        if (Record->LoadState != 0) continue;
        const FSoundChunkRequest& Request = ChunkRequests.FindChecked(Wave);
        // A request replaces the wanted list outright, so chunks no voice asked for are freed by
        // the load it starts.
        Record->WantedChunks = Request.ChunkIndices;
        Record->bUrgentReads = Request.bUrgent;
        Record->ReadIds.Empty();
        ChunkRequests.Remove(Wave);
        UpdateRecordStatus(*Record);
    }
}

bool FAudioChunkStreamer::MayStartStreamingSource(const FWavePlayback* Playback) const {
    USoundWave* Wave = Playback ? Playback->SoundWave : nullptr;
    if (!Wave || !Wave->bStreaming) return true;
    // With room under the cap any streamed source may start.
    if (StreamedVoices.Num() < MaximumConcurrentStreams) return true;
    for (int32 Position = 0; Position < StreamedVoices.Num(); ++Position) {
        const USoundWave* Other = StreamedWaveOf(StreamedVoices[Position]);
        // Assumes the list is ordered by descending priority. The new wave would be inserted
        // before the first voice of lower priority, and it may start only if that position is
        // inside the cap.
        if (!Other || Other->StreamingPriority < Wave->StreamingPriority) return Position < MaximumConcurrentStreams;
    }
    return false;
}

void FAudioChunkStreamer::AddStreamingSource(FAudioVoice* Voice) {
    USoundWave* Wave = StreamedWaveOf(Voice);
    if (!Wave || StreamedVoices.Contains(Voice)) return;
    bool bListed = false;
    // Insertion is only tried within the cap, before the first voice whose wave has lower priority
    // or no streamed wave; equal priorities keep earlier voices ahead.
    for (int32 Position = 0; Position < StreamedVoices.Num() && Position < MaximumConcurrentStreams; ++Position) {
        const USoundWave* Other = StreamedWaveOf(StreamedVoices[Position]);
        if (!Other || Other->StreamingPriority < Wave->StreamingPriority) {
            StreamedVoices.Insert(Voice, Position);
            bListed = true;
            break;
        }
    }
    if (!bListed && StreamedVoices.Num() < MaximumConcurrentStreams) StreamedVoices.Add(Voice);
    // Stopping a voice removes it from the list through RemoveStreamingSource.
    for (int32 Position = StreamedVoices.Num() - 1; Position >= MaximumConcurrentStreams; --Position) {
        // The bound check is needed because each Stop shrinks the list while the walk is still
        // running.
        if (Position < StreamedVoices.Num()) StreamedVoices[Position]->Stop();
    }
}

void FAudioChunkStreamer::RemoveStreamingSource(FAudioVoice* Voice) {
    if (USoundWave* Wave = StreamedWaveOf(Voice)) {
        // Leaves a request for chunk 0 alone, so the next update frees the wave's other chunks
        // unless another voice asks for them again.
        if (!ChunkRequests.Contains(Wave)) {
            FSoundChunkRequest Request;
            Request.ChunkIndices.Add(0);
            ChunkRequests.Add(Wave, Request);
        }
    }
    StreamedVoices.Remove(Voice);
}

bool FAudioChunkStreamer::IsStreamingSource(const FAudioVoice* Voice) const {
    return StreamedVoices.Contains(const_cast<FAudioVoice*>(Voice));
}

const uint8* FAudioChunkStreamer::FindResidentChunk(USoundWave* Wave, int32 ChunkIndex) {
    FStreamedSoundWaveRecord* Record = StreamedWaves.FindRef(Wave);
    // A buffer may already hold a chunk that is still loading; only committed chunks are handed
    // out.
    if (!Record || !Record->CommittedChunks.Contains(ChunkIndex)) return nullptr;
    for (const FResidentAudioChunk& Chunk : Record->ChunkBuffers) {
        if (Chunk.Index == ChunkIndex) return Chunk.Data;
    }
    return nullptr;
}
