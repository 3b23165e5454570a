// The record journal a station leaves in its plant folder when the database
// refused records at its end: read at every start, so any bytes there must
// decode to records and a reason, never a crash. What decodes is written
// back the same, and a sound file decodes to every record it holds.
#include "FuzzSupport.h"

#include "acquisition/RecordJournal.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const JournalContents first = DecodeJournal(fuzz::Bytes(data, size));
    std::vector<const JournalRecord *> records;
    for (const JournalRecord &r : first.records) {
        fuzz::Expect(r.kind == 1 || r.kind == 3, "a record of an unknown kind was taken");
        fuzz::Expect(r.day.isValid(), "a record without a valid day was taken");
        records.push_back(&r);
    }
    const JournalContents again = DecodeJournal(EncodeJournal(records));
    fuzz::Expect(again.damage.isEmpty(), "a written journal does not read back");
    fuzz::Expect(again.records.size() == first.records.size(), "a written journal lost records");
    for (size_t i = 0; i < again.records.size(); ++i)
        fuzz::Expect(again.records[i] == first.records[i], "a record changed on its way through the journal");
    return 0;
}
