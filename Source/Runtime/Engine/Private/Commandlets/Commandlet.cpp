/*
 * Registers UCommandlet as an abstract, transient reflected class and exposes its server, client,
 * editor, console-logging and error-count switches as properties.
 */
#include "Commandlets/Commandlet.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UCommandlet, u"/Script/Engine", CLF_Abstract | CLF_Transient) {
    Builder.Property(u"IsServer", &UCommandlet::IsServer);
    Builder.Property(u"IsClient", &UCommandlet::IsClient);
    Builder.Property(u"IsEditor", &UCommandlet::IsEditor);
    Builder.Property(u"LogToConsole", &UCommandlet::LogToConsole);
    Builder.Property(u"ShowErrorCount", &UCommandlet::ShowErrorCount);
}
