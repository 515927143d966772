// The stored form shared by shader type and vertex factory type references: the type's name in
// the archive's name form, the empty name for null. Loading resolves the name with FindByName,
// which gives null for a type that no longer exists; the name is consumed either way.
#pragma once

#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

template <typename TypeT, typename FindByNameT>
FArchive& SerializeTypeReference(FArchive& Ar, TypeT*& Ref, FindByNameT FindByName) {
    FName TypeName = (Ar.IsSaving() && Ref) ? FName(Ref->GetName()) : FName();
    Ar << TypeName;
    if (Ar.IsLoading()) Ref = FindByName(TypeName);
    return Ar;
}
