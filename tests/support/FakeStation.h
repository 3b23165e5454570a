#pragma once
// A station runtime on a fake port and the manual scheduler (virtual time),
// in a plant folder of its own; test fixtures derive from it.

#include "acquisition/StationRuntime.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/PlantTables.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace scada::test {

struct FakeStation {
    FakeStation() = default;
    // A runtime ready to install a model: COMn mapped to the fake port, on
    // the plant database when asked for (a database that does not open is a
    // failure of the test).
    explicit FakeStation(int comPort, bool withDatabase = false)
    {
        if (withDatabase) {
            EXPECT_TRUE(openDatabase());
        }
        mapPort(comPort);
        makeRuntime();
    }

    // ComPorts.ini maps COMn to "/dev/faken", which only the fake port opens.
    void mapPort(int n) const
    {
        plant.write(QStringLiteral("ComPorts.ini"), QStringLiteral("[Ports]\nCOM%1=/dev/fake%1\n").arg(n).toLatin1());
    }
    // The plant database with the start-up tables; false when it does not
    // open.
    bool openDatabase()
    {
        db = std::make_unique<Database>(plant.path());
        return OpenPlantDatabase(*db, plant.path());
    }
    // The runtime, on the plant database when one was opened.
    void makeRuntime()
    {
        rt = std::make_unique<StationRuntime>(plant.path(), db.get(), &port, &sched, &sched, &prompt);
    }

    TempPlant plant;
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    std::unique_ptr<Database> db;
    std::unique_ptr<StationRuntime> rt;
};

} // namespace scada::test
