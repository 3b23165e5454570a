// The picture tree file: parse, format, parse again and compare.
#include "FuzzSupport.h"

#include "pictures/PictureTreeFile.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the first save may normalise text that is not code page 936; from
    // then on a saved tree reads back as it was saved
    const TreeNodes tree = ParseTreeText(fuzz::Bytes(data, size));
    const QByteArray text = FormatTreeText(ParseTreeText(FormatTreeText(tree)));
    const TreeNodes again = ParseTreeText(text);
    fuzz::Expect(FormatTreeText(again) == text, "a picture tree read back formats differently");
    return 0;
}
