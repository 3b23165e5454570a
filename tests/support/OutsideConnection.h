#pragma once
// Another program's connection to a plant database (as sqlite3 would open
// it), while the station writes it.

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace scada::test {

class OutsideConnection {
public:
    enum Access { ReadOnly, ReadWrite };
    OutsideConnection(const QString &file, const QString &name, Access access) : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (access == ReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~OutsideConnection() { close(); }
    OutsideConnection(const OutsideConnection &) = delete;
    OutsideConnection &operator=(const OutsideConnection &) = delete;

    void close()
    {
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::removeDatabase(m_name);
    }
    bool run(const QString &sql) { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }
    // The first value of the first row; -1 when the query fails.
    int count(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    // Every row as text; none when the query fails.
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql))
            return out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row;
        }
        return out;
    }

private:
    QString m_name;
};

} // namespace scada::test
