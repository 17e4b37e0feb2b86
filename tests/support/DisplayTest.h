// The fixture of display tests: a private home and an X server for each test, and Run, which makes
// the application on the main thread and runs the test's steps beside its loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "AppHarness.h"
#include "TempHome.h"
#include "XServer.h"

class DisplayTest : public ::testing::Test {
protected:
    explicit DisplayTest(XServer::Kind kind = XServer::Kind::Xvfb, int width = 1024,
        int height = 768)
        : server(kind, width, height)
    {
    }

    // Makes the application (after whatever the test set up on the server, such as a window
    // manager) and runs `steps` on a thread of their own until they return (AppHarness::Run).
    void Run(const std::function<void()>& steps)
    {
        AppHarness app;
        app.Run(steps);
    }

    TempHome home;
    XServer server;
};
