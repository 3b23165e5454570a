/*
 * Runs the "gateway map" and "gateway topics" commands. It checks usage, opens the plant's
 * existing database, loads the point model and builds the gateway map from that model. It then
 * prints either the CSV map or the topic list, one line at a time, to out. A usage error returns
 * 2; a missing or unopenable database, or any std::exception thrown while loading, returns 1.
 */
#include "GatewayCommands.h"

#include "acquisition/PointModelLoader.h"
#include "gateway/GatewayConfig.h"
#include "gateway/GatewayMap.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>

namespace scada::ctl {

int RunGateway(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2 || (args[0] != QLatin1String("map") && args[0] != QLatin1String("topics"))) {
        err << "usage: scadactl gateway (map|topics) PLANTDIR\n";
        return 2;
    }
    const QString dir = args[1];
    Database db(dir);
    // The file is tested before open() so that a plant folder without a database gets its own
    // message naming the expected path.
    if (!QFileInfo::exists(db.filePath())) {
        err << "scadactl: no database " << QDir::toNativeSeparators(db.filePath()) << "\n";
        return 1;
    }
    if (!db.open()) {
        err << "scadactl: " << db.lastError() << "\n";
        return 1;
    }
    try {
        const PointModel model = LoadPointModelFrom(db, dir);
        const GatewayMap map = BuildGatewayMap(db, model);
        // Gateway.ini is read only on the topics branch, so "map" never depends on the gateway
        // settings being readable.
        const QStringList lines = args[0] == QLatin1String("map")
                                      ? GatewayMapCsv(map, model)
                                      : GatewayTopics(map, model, LoadGatewayConfig(dir).settings.mqtt.topicPrefix);
        for (const QString &line : lines)
            out << line << '\n';
    } catch (const std::exception &e) {
        err << "scadactl: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace scada::ctl
