// Designer documents: read, write the document and its picture, read both
// again and compare.
#include "FuzzSupport.h"

#include "designer/DesignerDocument.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DesignerDocument doc;
    // A throw from the reader means refused input and ends the run without a finding.
    try {
        QStringList errors;
        bool complete = false;
        doc = ReadDesignerDocument(fuzz::Bytes(data, size), &errors, &complete);
        // complete must be true exactly when no error was given, so an early end must always come
        // with a message.
        fuzz::Expect(complete == errors.isEmpty(), "an early end without its message");
    } catch (const std::exception &) {
        return 0;
    }
    (void)DesignerDocumentToJson(doc);
    const QByteArray first = WriteDesignerDocument(doc);
    QStringList errors;
    bool complete = false;
    DesignerDocument again;
    try {
        again = ReadDesignerDocument(first, &errors, &complete);
    } catch (const std::exception &) {
        fuzz::Finding("a written document cannot be read");
    }
    // Unlike the input, a written document must read complete and with no errors.
    fuzz::Expect(complete && errors.isEmpty(), "a written document reads with errors");
    fuzz::Expect(again.Objects.size() == doc.Objects.size(), "a written document loses objects");
    // Writing what was read back must give the same bytes as the first write.
    fuzz::Expect(WriteDesignerDocument(again) == first, "a document read back writes differently");
    try {
        // errors is empty here because the check above passed; the picture's read errors are
        // collected but not checked, and only the object count must match the document.
        const PictureDocument pic = ReadPicture(WriteDesignerPicture(doc, 0xFFFFFF), &errors);
        fuzz::Expect(pic.Objects.size() == doc.Objects.size(), "a document's picture loses objects");
    } catch (const std::exception &) {
        fuzz::Finding("a document's picture cannot be read");
    }
    return 0;
}
