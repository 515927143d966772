// What body creation reads of a body's owning component. Primitive components answer from
// their mobility and their actor's velocity; until that component type is part of the engine,
// an owner is described as a static one at rest.
#include "Physics/BodyInstance.h"

FBodyOwnerFacts DescribeBodyOwner(const UPrimitiveComponent*) { return FBodyOwnerFacts(); }
