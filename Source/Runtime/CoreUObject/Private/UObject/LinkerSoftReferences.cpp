// How a loading linker reads the references that find their objects again later: lazy pointers
// (the unique id only) and asset pointers and references (the path only).
#include "Misc/StringAssetReference.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/LinkerLoad.h"

FArchive& FLinkerLoad::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    FGuid Id;
    *this << Id;
    Value.SetUniqueID(IsError() ? FGuid() : Id);
    return *this;
}

FArchive& FLinkerLoad::SerializeAssetPtr(FAssetPtr& Value) {
    FStringAssetReference Reference;
    SerializeStringAssetReference(Reference);
    Value = FAssetPtr(Reference);
    return *this;
}

FArchive& FLinkerLoad::SerializeStringAssetReference(FStringAssetReference& Value) {
    FString Path;
    *this << Path;
    Value.SetPath(IsError() ? FString() : Path);
    return *this;
}
