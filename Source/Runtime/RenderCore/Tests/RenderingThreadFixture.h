// A test with its own task graph, the test's thread attached as the game thread, and threaded
// rendering allowed (each test starts the rendering thread when it needs it; the end stops it).
#pragma once

#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

class FRenderingThreadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FCommandLine::Set(u"");
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        StartupTaskGraph(2);
        GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
        GUseThreadedRendering = true;
    }
    void TearDown() override {
        StopRenderingThread();
        GUseThreadedRendering = false;
        ShutdownTaskGraph();
    }
};
