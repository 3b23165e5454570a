// The Paradox reader of the legacy import: any bytes either are refused
// with a reason or give fields inside the record and records inside the
// input, and every field of every record decodes.
#include "FuzzSupport.h"

#include "common/Cp936.h"
#include "legacy/ParadoxTable.h"

using namespace scada;
using namespace scada::legacy;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    ParadoxTable t;
    if (!t.read(bytes)) {
        // The refusal path has one rule: read returning false must leave a non-empty error.
        fuzz::Expect(!t.error().isEmpty(), "refused without a reason");
        return 0;
    }
    fuzz::Expect(t.recordSize() > 0 && !t.fields().isEmpty(), "a table without fields");
    // Each field must lie inside the record: with a record size of 10, a field at offset 6 of size
    // 4 passes and one of size 5 fails.
    for (const ParadoxField &f : t.fields())
        fuzz::Expect(f.offset >= 0 && f.size > 0 && f.offset + f.size <= t.recordSize(), "a field outside the record");
    qint64 records = 0;
    // Each record pointer the walk hands over must lie inside these bounds of the buffer that read
    // was given, with a whole record before end.
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    t.forEachRecord([&](const char *rec) {
        ++records;
        fuzz::Expect(rec >= begin && rec + t.recordSize() <= end, "a record outside the input");
        for (const ParadoxField &f : t.fields()) {
            const char *p = rec + f.offset;
            // Every field is decoded by the reader for its type and the result is thrown away,
            // except dates and times, which must be valid whenever the reader returns one.
            switch (f.type) {
            case PxAlpha:
                fromCp936(ParadoxTable::alphaAt(p, f.size));
                break;
            case PxNumber:
            case PxCurrency:
                ParadoxTable::numberAt(p);
                break;
            case PxDate:
                if (const auto d = ParadoxTable::dateAt(p))
                    fuzz::Expect(d->isValid(), "an invalid date");
                break;
            case PxTime:
                if (const auto tm = ParadoxTable::timeAt(p))
                    fuzz::Expect(tm->isValid(), "an invalid time");
                break;
            case PxLogical:
                ParadoxTable::logicalAt(p);
                break;
            // Any other type is read as an integer of the field's size.
            default:
                ParadoxTable::integerAt(p, f.size);
                break;
            }
        }
    });
    // The number of records the walk visits must equal the count the table reports.
    fuzz::Expect(records == t.recordCount(), "records walked differ from the count");
    return 0;
}
