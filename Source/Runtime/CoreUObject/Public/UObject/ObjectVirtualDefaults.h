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

// The name "SourceFile", made once.
FName GetSourceFileTagName();
