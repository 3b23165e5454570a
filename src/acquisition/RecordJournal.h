#pragma once
// The record journal: event and analog records that could not be written to
// the database when the station ended, kept in a file of the plant folder
// until the next start writes them into their daily tables.
//
// File: the 8 bytes "SCJRNL01", then records, each a 32-bit length and a
// 32-bit CRC-32 of its payload (little-endian) and the payload: kind (1
// event, 3 analog row), the day (Julian day number, 32 bits), the time
// (milliseconds of the day, -1 for none), the texts station, unit and point
// (each a 16-bit length and UTF-8 bytes), then for an event the property
// and change texts, level and keep days (32 bits each), for an analog row
// the value (64-bit float) and SjType (32 bits).
//
// The file comes from outside (a disk, a copy): decoding never trusts a
// length, and a file that stops making sense ends the decoding with what
// came before it and a reason.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace scada {

struct JournalRecord {
    int kind = 1; // 1 event, 3 analog
    QDate day;
    QVariant time; // a QTime, or null
    QString station;
    QString unit;
    QString point;
    QString property;
    QString change;
    int level = 0;
    int days = 0;
    double value = 0;
    int sjType = 0;
    qint64 index = 0; // given when written (not kept in the file)

    bool operator==(const JournalRecord &o) const;
};

struct JournalContents {
    std::vector<JournalRecord> records; // every record before any damage
    // Empty for a sound file; else what is wrong and at which byte.
    QString damage;
};

QByteArray EncodeJournal(const std::vector<const JournalRecord *> &records);
JournalContents DecodeJournal(const QByteArray &bytes);

} // namespace scada
