#include "Misc/App.h"

#include "Containers/String.h"

bool GIsRunningCommandlet = false;

FString FApp::GetBuildDate() { return FString(__DATE__); }
