// The upgrade of the user's shared configuration folder (the engine user directory's
// "Saved/Config/WindowsNoEditor/") to the current layout. "Manifest.ini" there records how many
// upgrade steps were applied (2 is current). Start-up thread, before GConfig exists.
#pragma once

#include "CoreTypes.h"

class FString;

// The whole upgrade: copies the newest older engine version's folder into an empty one, runs
// the steps the manifest lacks and rewrites the manifest with the version reached.
void UpgradeConfigManifest();
// Runs the steps after Version; returns the version reached (1 while the game has no name).
int32 UpgradeConfigFromVersion(int32 Version);
// Copies the folder of the nearest older minor version of this engine that has one, without
// overwriting, when the run saves to the user's folder.
void CopyPreviousVersionConfig();
// Moves (or merges, when the shared file exists) the project's generated file of that name into
// the shared folder.
void MoveIniToSharedConfig(const TCHAR* Filename);
// Parses BaseFile, merges UpdateFile over it and writes DestinationFile. Nothing is written
// when UpdateFile has no key line.
void MergeIniFileInto(const FString& BaseFile, const FString& UpdateFile, const FString& DestinationFile);
// Merges SourceFile into DestinationFile when that exists, else moves it there; nothing
// without SourceFile.
void MergeOrMoveIniFile(const FString& SourceFile, const FString& DestinationFile);
// The shared folder and the project's generated folder, both ending in "/".
FString GetSharedConfigDir();
FString GetProjectGeneratedConfigDir();
