#pragma once
// A plant folder with a database and helpers to write daily event and
// analog tables, shared by the history tests.
#include "platform/Prompt.h"
#include "platform/QtTimerService.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"

#include <QDate>
#include <QSqlQuery>
#include <QTime>
#include <gtest/gtest.h>

namespace scada::test {

struct Event {
    int index;
    QString station;
    QString unit;
    QString point;
    QDate day;
    QString time;
    QString change = QStringLiteral("from Off to On");
    int level = 1;
    int days = 30;
    QVariant alarmOn; // null = empty
};

struct HistoryPlant {
    TempPlant dir;
    FakePrompt prompt;
    Database db{dir.path()};
    // Real timers and time for windows that generate reports on the event loop.
    QtTimerService timers{nullptr};
    SystemClock wallClock;

    // Analog tables made as the recorder makes them (with the index by point
    // and time) or bare, as older or copied tables are.
    bool recorderYcTables = true;

    HistoryPlant() { EXPECT_TRUE(CreateDataBase(db, prompt)); }

    // Creates the day's YX table when missing and appends the event.
    void addEvent(const Event &e, const QString &table = {})
    {
        const QString t = table.isEmpty() ? StripDbSuffix(DailyTableName(1, e.day)) : table;
        if (!db.hasTable(t))
            db.createTableLike(QStringLiteral("YxDataTable"), t);
        db.insert(t, {{"Index", e.index},
                      {"Station", e.station},
                      {"FtuName", e.unit},
                      {"Point", e.point},
                      {"Riqi", e.day},
                      {"Shijian", QTime::fromString(e.time, QStringLiteral("HH:mm:ss"))},
                      {"Property", QStringLiteral("Normal")},
                      {"StateChange", e.change},
                      {"Level", e.level},
                      {"Days", e.days},
                      {"AlarmOn", e.alarmOn}});
    }

    void addSample(int index, const QString &station, const QString &unit, const QString &point, const QDate &day,
                   const QString &time, double value, int sjType = 0)
    {
        const QString t = StripDbSuffix(DailyTableName(3, day));
        if (!db.hasTable(t)) {
            if (recorderYcTables)
                CreateDailyTable(db, 3, t);
            else
                db.createTableLike(QStringLiteral("YcDataTable"), t);
        }
        db.insert(t, {{"Index", index},
                      {"Station", station},
                      {"FtuName", unit},
                      {"PointName", point},
                      {"Riqi", day},
                      {"Shijian", QTime::fromString(time, QStringLiteral("HH:mm:ss"))},
                      {"Value", value},
                      {"SjType", sjType}});
    }

    // "Riqi Shijian Station/Point" of each row of a table, in table order.
    QStringList keys(const QString &table, const QString &pointField = QStringLiteral("Point")) const
    {
        QStringList out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"Riqi\", \"Shijian\", \"Station\", \"%1\" FROM %2 ORDER BY rowid")
                                  .arg(pointField, QuoteIdentifier(table)));
        while (q.next())
            out << q.value(0).toString() + ' ' + q.value(1).toString() + ' ' + q.value(2).toString() + '/' +
                       q.value(3).toString();
        return out;
    }
    QList<int> indexes(const QString &table) const
    {
        QList<int> out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"Index\" FROM %1 ORDER BY rowid").arg(QuoteIdentifier(table)));
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

} // namespace scada::test
