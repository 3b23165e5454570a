// Blocks.inf: decode, encode, decode again and compare.
#include "FuzzSupport.h"

#include "acquisition/PointModel.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<TBlocks> lists;
    try {
        lists = DecodeBlocksFile(fuzz::Bytes(data, size));
    } catch (const std::exception &) {
        // Input the decoder rejects by throwing is not a finding; only lists it accepts go on to
        // be encoded and decoded again.
        return 0;
    }
    const QByteArray first = EncodeBlocksFile(lists);
    std::vector<TBlocks> again;
    try {
        again = DecodeBlocksFile(first);
    } catch (const std::exception &) {
        // Finding never returns, so the checks below only ever see lists that were decoded from
        // the encoding.
        fuzz::Finding("an encoded block file cannot be decoded");
    }
    fuzz::Expect(again.size() == lists.size(), "the block file loses lists");
    // The second encoding is compared with the first, not with the input, so the first decode may
    // normalise but the encoding must then stay fixed.
    fuzz::Expect(EncodeBlocksFile(again) == first, "the block file encodes differently when read back");
    return 0;
}
