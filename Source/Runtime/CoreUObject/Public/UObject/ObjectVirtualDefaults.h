// What the object base class's default behaviours rely on beyond the object itself: the undo
// buffer that records objects before they change, and the asset registry's source-file tag.
// Game thread.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

class UObject;

// The undo buffer of an editing session. UObject::SaveToTransaction hands it the objects that
// are about to change; it keeps what it needs to restore them.
class ITransactionBuffer {
public:
    virtual ~ITransactionBuffer() = default;
    virtual void SaveObject(UObject* Object) = 0;
};
// The active undo buffer, or null when no transaction is open (always, outside editing tools).
extern ITransactionBuffer* GUndo;

// Records Object in the active undo buffer, first marking its package modified when
// bMarkDirty. False, recording nothing, when no buffer is active, the object lacks
// RF_Transactional, or its outermost package is a play-session copy or uneditable.
bool SaveObjectToTransactionBuffer(UObject* Object, bool bMarkDirty);

// The name "SourceFile", made once.
FName GetSourceFileTagName();
