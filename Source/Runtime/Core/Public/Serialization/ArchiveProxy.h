// FArchiveProxy: an archive that passes the stream through to another archive, so that a derived
// proxy can change how a few kinds of value are written while everything else goes through as
// it is. The proxy copies the inner archive's versions, flags and custom versions when it is
// made and does not follow later changes of them. It does not own the inner archive, which must
// outlive it.
#pragma once

#include "Serialization/Archive.h"

class FArchiveProxy : public FArchive {
public:
    explicit FArchiveProxy(FArchive& InInnerArchive);

    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeName(FName& Value) override;
    virtual void Serialize(void* Data, int64 Length) override;
    virtual void SerializeBits(void* Data, int64 LengthBits) override;
    virtual void SerializeInt(uint32& Value, uint32 Max) override;
    virtual void Preload(UObject* Object) override;
    virtual void CountBytes(SIZE_T InNum, SIZE_T InMax) override;
    virtual FString GetArchiveName() const override;
    virtual FLinker* GetLinker() override;
    virtual int64 Tell() override;
    virtual int64 TotalSize() override;
    virtual bool AtEnd() override;
    virtual void Seek(int64 InPos) override;
    virtual void ReservedOperation1() override;
    virtual void ReservedOperation2() override;
    virtual bool Precache(int64 PrecacheOffset, int64 PrecacheSize) override;
    virtual bool SetCompressionMap(TArray<FCompressedChunk>* CompressedChunks, ECompressionFlags Flags) override;
    virtual void Flush() override;
    virtual bool Close() override;
    virtual bool GetError() override;
    virtual void MarkObjectDataStart(UObject* Object) override;
    virtual void MarkObjectDataEnd(UObject* Object) override;
    virtual bool ReservedOperation4(bool& bOutValue) override;

protected:
    FArchive& InnerArchive;
};

// Writes names as their text ("Name_N" for a numbered name) through the inner archive's string
// form, instead of as name-table indices, so the stream does not depend on this process's table.
// Loading makes the name from the text (adding it to the table when new, splitting a numeric
// suffix into the number); the empty text gives the empty name.
class FNameAsTextProxyArchive : public FArchiveProxy {
public:
    using FArchiveProxy::FArchiveProxy;

    virtual FArchive& SerializeName(FName& Value) override;
};
