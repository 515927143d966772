// The engine's console variables for collision and movement, physics start-up, the frame-rate
// cap and its test distortions, ticking, animation threading and engine debugging aids, as one
// table registered before main; the commands of the same area are registered beside it.
#pragma once

class FConsoleVariableTable;

const FConsoleVariableTable& GetPhysicsTickFrameTimeConsoleVariables();
