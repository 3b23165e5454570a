#pragma once
// The old program's Paradox tables (".db" files) read from their bytes: the
// header, the field descriptors and names, and the chain of data blocks.
// Every offset, size and count is checked against the file before it is
// used, a block chain that loops or leaves the file is refused, and the
// records the blocks hold must add up to the count in the header; a damaged
// or truncated table is refused with a reason instead of being read past
// its end. (The Paradox library of the distribution walks the block chain
// without such a bound and hangs on a chain that points back.)
//
// Values are stored big-endian with the sign bit flipped (Number: negative
// values have every bit inverted); a field whose bytes are all zero is
// blank. Dates count days from 1 January of year 1 (that day is 1), times
// milliseconds from midnight.

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace scada::legacy {

// Paradox field type codes.
enum ParadoxType : quint8 {
    PxAlpha = 0x01,
    PxDate = 0x02,
    PxShort = 0x03,
    PxLong = 0x04,
    PxCurrency = 0x05,
    PxNumber = 0x06,
    PxLogical = 0x09,
    PxTime = 0x14,
    PxAutoInc = 0x16,
};

struct ParadoxField {
    QString name;
    quint8 type = 0;
    int size = 0;   // bytes in the record
    int offset = 0; // from the start of the record
};

class ParadoxTable {
public:
    // Reads the table from the bytes of its file, which must outlive the
    // table. false when the bytes are not a table this reader can read;
    // error() says why.
    bool read(QByteArrayView file);
    QString error() const { return m_error; }

    const QList<ParadoxField> &fields() const { return m_fields; }
    // Position of a field by name (case-insensitive), or -1.
    int fieldIndex(const QString &name) const;
    // The code page the header names, 0 when it names none.
    int codePage() const { return m_codePage; }
    int recordSize() const { return m_recordSize; }
    qint64 recordCount() const { return m_recordCount; }

    // Calls visit(const char *record) for each record in table order.
    template <class Visit> void forEachRecord(Visit &&visit) const
    {
        for (const Run &r : m_runs)
            for (int i = 0; i < r.count; ++i)
                visit(r.data + qsizetype(i) * m_recordSize);
    }

    // Decoders of one field's bytes (p points at the field); nullopt for a
    // blank field. Short, Long, AutoInc, Date and Time as whole numbers:
    static std::optional<qint64> integerAt(const char *p, int size);
    static std::optional<double> numberAt(const char *p);
    static std::optional<bool> logicalAt(const char *p);
    static std::optional<QDate> dateAt(const char *p);
    static std::optional<QTime> timeAt(const char *p);
    // Alpha: the bytes before the first NUL, trailing blanks removed (empty
    // for a blank field).
    static QByteArrayView alphaAt(const char *p, int size);

private:
    struct Run {
        const char *data;
        int count;
    };
    bool fail(const QString &why);

    QString m_error;
    QList<ParadoxField> m_fields;
    QList<Run> m_runs;
    int m_codePage = 0;
    int m_recordSize = 0;
    qint64 m_recordCount = 0;
};

} // namespace scada::legacy
