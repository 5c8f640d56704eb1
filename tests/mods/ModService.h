#pragma once

#include "FakeModrinth.h"
#include "TempGameDir.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"

#include <QThreadPool>

// The fake mod service on a local server of its own, and a temporary game
// directory that the settings point at; one per test function. The end waits
// for the manager's pool tasks before the folder and the server go away.
class ModService
{
public:
    ModService()
        : fake(server)
    {
        fake.apply();
        Config::instance().gameDir = dir.path();
        Config::instance().threads = 32;
    }
    ~ModService()
    {
        QThreadPool::globalInstance()->waitForDone();
        Endpoints::reset();
    }
    ModService(const ModService&) = delete;
    ModService& operator=(const ModService&) = delete;

    TestHttpServer server;
    FakeModrinth fake;
    TempGameDir dir;
};
