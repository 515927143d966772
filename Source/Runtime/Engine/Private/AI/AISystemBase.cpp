/*
 * Registers UAISystemBase as an abstract, config-backed class with two config string properties.
 * Its three world hooks stop the program with a fatal error if they are ever reached, so a
 * concrete AI system has to override them. GetAISystemClassName returns AISystemClassName from the
 * class default object, or an empty string when there is no default object.
 */
#include "AI/AISystemBase.h"

#include "Math/IntVector.h"
#include "Misc/AssertionMacros.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/StrProperty.h"

IMPLEMENT_OBJECT_CLASS(UAISystemBase, u"/Script/Engine", CLF_Abstract | CLF_Config) {
    Builder.Property(u"AISystemClassName", &UAISystemBase::AISystemClassName, CPF_Config);
    Builder.Property(u"AISystemModuleName", &UAISystemBase::AISystemModuleName, CPF_Config);
}

void UAISystemBase::InitializeActorsForPlay(bool) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"UAISystemBase::InitializeActorsForPlay");
}

void UAISystemBase::WorldOriginLocationChanged(FIntVector, FIntVector) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"UAISystemBase::WorldOriginLocationChanged");
}

void UAISystemBase::CleanupWorld(bool, bool, UWorld*) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"UAISystemBase::CleanupWorld");
}

FString UAISystemBase::GetAISystemClassName() {
    const UAISystemBase* Defaults = StaticClass()->GetDefaultObject<UAISystemBase>();
    return Defaults ? Defaults->AISystemClassName : FString();
}
