/*
 * Registers the reflected types of the "/Script/FuzzTest" package and starts the object system
 * around them. The enumeration, the hinge struct and the door class are each described by a
 * builder block whose Property calls pair a registered name with a member pointer.
 * StartObjectSystemForFuzzing runs its start-up steps once per process inside a static
 * initializer. The steps are base system, newly loaded objects and static init; the door class's
 * outer package is then flagged as compiled in before loading is marked ready.
 */
#include "FuzzDoor.h"

#include "Serialization/AsyncLoading.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Linker.h"
#include "UObject/MapProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/ObjectSystemStartup.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectGlobals.h"

// The three names follow the enumerators of EFuzzMood in declaration order.
IMPLEMENT_SCRIPT_ENUM(EFuzzMood, u"/Script/FuzzTest", 2, u"Calm", u"Sleepy", u"Angry");

// Pins is registered as one property over the two-element array.
IMPLEMENT_SCRIPT_STRUCT(FFuzzHinge, u"/Script/FuzzTest", SF_NoFlags) {
    Builder.Property(u"Turns", &FFuzzHinge::Turns);
    Builder.Property(u"Angle", &FFuzzHinge::Angle);
    Builder.Property(u"Note", &FFuzzHinge::Note);
    Builder.Property(u"Pins", &FFuzzHinge::Pins);
}

// Registers all 31 members of UFuzzDoor, each under its field's own name.
IMPLEMENT_OBJECT_CLASS(UFuzzDoor, u"/Script/FuzzTest", CLF_None) {
    Builder.Property(u"I8", &UFuzzDoor::I8);
    Builder.Property(u"I16", &UFuzzDoor::I16);
    Builder.Property(u"U16", &UFuzzDoor::U16);
    Builder.Property(u"I32", &UFuzzDoor::I32);
    Builder.Property(u"U32", &UFuzzDoor::U32);
    Builder.Property(u"I64", &UFuzzDoor::I64);
    Builder.Property(u"U64", &UFuzzDoor::U64);
    Builder.Property(u"F32", &UFuzzDoor::F32);
    Builder.Property(u"F64", &UFuzzDoor::F64);
    Builder.Property(u"bOpen", &UFuzzDoor::bOpen);
    Builder.Property(u"Raw", &UFuzzDoor::Raw);
    Builder.Property(u"Mood", &UFuzzDoor::Mood);
    Builder.Property(u"Label", &UFuzzDoor::Label);
    Builder.Property(u"Tag", &UFuzzDoor::Tag);
    Builder.Property(u"Caption", &UFuzzDoor::Caption);
    Builder.Property(u"Any", &UFuzzDoor::Any);
    Builder.Property(u"Twin", &UFuzzDoor::Twin);
    Builder.Property(u"Kind", &UFuzzDoor::Kind);
    Builder.Property(u"Weak", &UFuzzDoor::Weak);
    Builder.Property(u"Lazy", &UFuzzDoor::Lazy);
    Builder.Property(u"Soft", &UFuzzDoor::Soft);
    Builder.Property(u"Hinge", &UFuzzDoor::Hinge);
    Builder.Property(u"Slots", &UFuzzDoor::Slots);
    Builder.Property(u"Counts", &UFuzzDoor::Counts);
    Builder.Property(u"Lines", &UFuzzDoor::Lines);
    Builder.Property(u"Captions", &UFuzzDoor::Captions);
    Builder.Property(u"Names", &UFuzzDoor::Names);
    Builder.Property(u"Refs", &UFuzzDoor::Refs);
    Builder.Property(u"Hinges", &UFuzzDoor::Hinges);
    Builder.Property(u"Notes", &UFuzzDoor::Notes);
    Builder.Property(u"HingeMap", &UFuzzDoor::HingeMap);
}

void StartObjectSystemForFuzzing() {
    // The lambda runs on the first call only; later calls find bStarted already initialised and do
    // nothing.
    static const bool bStarted = [] {
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        StaticObjectSystemInit();
        // Script packages are made by code, as the engine's module start-up marks them: imports
        // resolve to them in memory.
        static_cast<UPackage*>(UFuzzDoor::StaticClass()->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
        GIsEngineStartupLoad = false;
        MarkReadyToLoad();
        return true;
    }();
    (void)bStarted;
}
