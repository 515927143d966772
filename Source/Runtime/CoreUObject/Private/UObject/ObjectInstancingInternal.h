// Between object construction and the post-load instancing of loaded objects: both walk a
// class's instanced references in the same way.
#pragma once

class UClass;
class UObject;
struct FObjectInstancingGraph;

namespace ObjectConstructionDetail {
// For each instanced reference of Class inside Obj: instance the value ArchetypeObj (of
// ArchetypeClass) holds there into Owner, through Graph (may be null).
void InstanceTemplatesOf(UClass* Class, UObject* Obj, UObject* ArchetypeObj, UClass* ArchetypeClass, UObject* Owner,
                         FObjectInstancingGraph* Graph);
} // namespace ObjectConstructionDetail
