/*
 * Forwards the archive interface to an inner archive held by reference, so a derived proxy can
 * override a few calls and pass the rest through. The proxy's own flags are a copy of the inner
 * archive's taken at construction, so later changes to the inner archive's direction or flags are
 * not reflected in them. Reads, writes, positions, sizes and GetError go to the inner archive. The
 * inner archive must outlive the proxy.
 */
#include "Serialization/ArchiveProxy.h"

#include "UObject/NameTypes.h"

// FArchive's copy constructor takes the inner archive's direction, versions and flags, except
// bFilterEditorOnly, which starts false, and gives the proxy its own copy of the custom versions.
FArchiveProxy::FArchiveProxy(FArchive& InInnerArchive) : FArchive(InInnerArchive), InnerArchive(InInnerArchive) {}

FArchive& FArchiveProxy::SerializeStringAssetReference(FStringAssetReference& Value) {
    return InnerArchive.SerializeStringAssetReference(Value);
}
FArchive& FArchiveProxy::SerializeObject(UObject*& Value) { return InnerArchive.SerializeObject(Value); }
FArchive& FArchiveProxy::SerializeName(FName& Value) { return InnerArchive.SerializeName(Value); }
void FArchiveProxy::Serialize(void* Data, int64 Length) { InnerArchive.Serialize(Data, Length); }
void FArchiveProxy::SerializeBits(void* Data, int64 LengthBits) { InnerArchive.SerializeBits(Data, LengthBits); }
void FArchiveProxy::SerializeInt(uint32& Value, uint32 Max) { InnerArchive.SerializeInt(Value, Max); }
void FArchiveProxy::Preload(UObject* Object) { InnerArchive.Preload(Object); }
void FArchiveProxy::CountBytes(SIZE_T InNum, SIZE_T InMax) { InnerArchive.CountBytes(InNum, InMax); }
FString FArchiveProxy::GetArchiveName() const { return InnerArchive.GetArchiveName(); }
FLinker* FArchiveProxy::GetLinker() { return InnerArchive.GetLinker(); }
int64 FArchiveProxy::Tell() { return InnerArchive.Tell(); }
int64 FArchiveProxy::TotalSize() { return InnerArchive.TotalSize(); }
bool FArchiveProxy::AtEnd() { return InnerArchive.AtEnd(); }
void FArchiveProxy::Seek(int64 InPos) { InnerArchive.Seek(InPos); }
void FArchiveProxy::ReservedOperation1() { InnerArchive.ReservedOperation1(); }
void FArchiveProxy::ReservedOperation2() { InnerArchive.ReservedOperation2(); }
bool FArchiveProxy::Precache(int64 PrecacheOffset, int64 PrecacheSize) {
    return InnerArchive.Precache(PrecacheOffset, PrecacheSize);
}
bool FArchiveProxy::SetCompressionMap(TArray<FCompressedChunk>* CompressedChunks, ECompressionFlags Flags) {
    return InnerArchive.SetCompressionMap(CompressedChunks, Flags);
}
void FArchiveProxy::Flush() { InnerArchive.Flush(); }
bool FArchiveProxy::Close() { return InnerArchive.Close(); }
bool FArchiveProxy::GetError() { return InnerArchive.GetError(); }
void FArchiveProxy::MarkObjectDataStart(UObject* Object) { InnerArchive.MarkObjectDataStart(Object); }
void FArchiveProxy::MarkObjectDataEnd(UObject* Object) { InnerArchive.MarkObjectDataEnd(Object); }
bool FArchiveProxy::ReservedOperation4(bool& bOutValue) { return InnerArchive.ReservedOperation4(bOutValue); }

// Stores a name as plain text in the inner archive's string format instead of using its name
// handling; the direction comes from the proxy's copied flags. An empty loaded text becomes the
// default FName.
FArchive& FNameAsTextProxyArchive::SerializeName(FName& Value) {
    if (IsLoading()) {
        FString Text;
        InnerArchive.SerializeString(Text);
        Value = Text.IsEmpty() ? FName() : FName(*Text);
    } else {
        FString Text = Value.ToString();
        InnerArchive.SerializeString(Text);
    }
    return *this;
}
