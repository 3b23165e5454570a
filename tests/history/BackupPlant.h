#pragma once
// A temporary plant with daily history tables for the backup tests.

#include "history/Backup.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace scada::test {

inline QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

struct BackupPlant {
    TempPlant plant;
    std::unique_ptr<Database> db;

    BackupPlant()
    {
        QDir(plant.path()).mkpath("Table");
        db = std::make_unique<Database>(plant.path());
        if (!db->open())
            throw std::runtime_error("database");
        CreateDatabaseTable(*db);
    }
    // The database of an existing plant folder.
    explicit BackupPlant(const QString &existing)
    {
        db = std::make_unique<Database>(existing);
        if (!db->open())
            throw std::runtime_error("database");
    }
    // A daily table of kind 0 (YX) or 1 (YC) for a day, created when missing.
    QString day(int kind, const QDate &d)
    {
        const QString name = (kind == 0 ? QStringLiteral("YX") : QStringLiteral("YC")) + d.toString("yyyyMMdd");
        if (!db->hasTable(name))
            db->createTableLike(kind == 0 ? "YxDataTable" : "YcDataTable", name);
        return name;
    }
    // Appends n rows to a daily table at the given time; extra is the raw
    // value of AlarmOn (YX) or Flag (YC).
    void add(int kind, const QDate &d, int n, const QTime &t = QTime(12, 0), const QVariant &extra = 1)
    {
        const QString table = day(kind, d);
        Transaction tx(*db);
        qint64 next = db->maxIndex(table) + 1;
        for (int i = 0; i < n; ++i, ++next) {
            if (kind == 0)
                db->exec(
                    QStringLiteral("INSERT INTO %1 VALUES (?, 'Works', 'Pump', ?, ?, ?, 'Yx', 'from Off to On', 2, "
                                   "0, ?)")
                        .arg(QuoteIdentifier(table)),
                    {next, QStringLiteral("In%1").arg(next % 20), d.toString(Qt::ISODate), t.toString("HH:mm:ss"),
                     extra});
            else
                db->exec(QStringLiteral("INSERT INTO %1 VALUES (?, 'Works', 'Pump', ?, ?, ?, ?, 0, ?)")
                             .arg(QuoteIdentifier(table)),
                         {next, QStringLiteral("Ch%1").arg(next % 12), d.toString(Qt::ISODate), t.toString("HH:mm:ss"),
                          next * 0.5, extra});
        }
        tx.commit();
    }
    qint64 count(const QString &table) const { return db->hasTable(table) ? db->recordCount(table) : -1; }
    // Raw rows of a table in rowid order, without "Index" when asked.
    QList<QVariantList> raw(const QString &table, bool withIndex = true) const
    {
        QList<QVariantList> out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteIdentifier(table)));
        while (q.next()) {
            QVariantList row;
            for (int c = withIndex ? 0 : 1; c < q.record().count(); ++c)
                row << q.value(c);
            out << row;
        }
        return out;
    }
    // The daily tables of a month and kind, in day order, as the monthly table should hold them.
    QList<QVariantList> expected(int kind, int y, int m) const
    {
        QList<QVariantList> out;
        for (int d = 1; d <= MonthLength(y, m); ++d) {
            const QString name =
                (kind == 0 ? QStringLiteral("YX") : QStringLiteral("YC")) + QDate(y, m, d).toString("yyyyMMdd");
            if (db->hasTable(name))
                out << raw(name, false);
        }
        return out;
    }
    void expectExactCopy(int kind, int y, int m) const
    {
        const QString target = MonthlyBackupTableName(kind == 0 ? "Yx" : "Yc", y, m);
        const auto rows = raw(target);
        const auto want = expected(kind, y, m);
        ASSERT_EQ(rows.size(), want.size()) << target.toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].first().toLongLong(), i + 1) << target.toStdString();
            ASSERT_EQ(rows[i].mid(1), want[i]) << target.toStdString() << " row " << i;
        }
    }
    QHash<QString, bool> finished() const
    {
        QHash<QString, bool> out;
        QSqlQuery q = db->exec("SELECT SourceTable, Finished FROM BackupProgress");
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toInt() != 0);
        return out;
    }
};

} // namespace scada::test
