// Symbol library files: the stored bytes decoded (first ten bytes less 1)
// and checked and rendered as the select dialog does for its previews.
#include "FuzzSupport.h"

#include "config/SymbolLibrary.h"
#include "pictures/EmfPlayer.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QByteArray emf = DecodeSymbolBytes(bytes);
    fuzz::Expect(emf.isEmpty() == (bytes.size() < 10), "a symbol file of ten bytes or more decodes to nothing");
    if (emf.isEmpty())
        return 0;
    fuzz::Expect(EncodeSymbolFile(emf) == bytes, "decoding a symbol file does not invert its encoding");
    const bool sound = EmfPlayer::Check(emf);
    const QImage img = EmfPlayer::Render(emf);
    fuzz::Expect(sound || img.isNull(), "an unsound metafile renders");
    return 0;
}
