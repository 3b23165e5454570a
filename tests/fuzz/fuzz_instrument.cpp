// Instrument settings: our own block (a QDataStream of a QVariantMap) and
// the component stream of older pictures; the settings read are applied to
// an instrument of the kind the first byte names and painted, written and
// read back.
#include "FuzzSupport.h"

#include "common/ByteStream.h"
#include "pictures/InstrumentStream.h"
#include "pictures/PictureObjects.h"

#include <QImage>
#include <QPainter>

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0];
    InstrumentBlock block;
    try {
        ByteReader r(fuzz::Bytes(data + 1, size - 1));
        block = ReadInstrumentBlock(r);
    } catch (const std::exception &) {
        return 0;
    }
    if (!block.present)
        return 0;
    ByteWriter w;
    WriteInstrumentBlock(w, true, block.properties);
    InstrumentBlock again;
    try {
        ByteReader r(w.data());
        again = ReadInstrumentBlock(r);
    } catch (const std::exception &) {
        fuzz::Finding("written instrument settings cannot be read");
    }
    fuzz::Expect(again.present && again.properties.keys() == block.properties.keys(),
                 "instrument settings change when written and read");

    TfrIoCompView view;
    view.Left = 2;
    view.Top = 2;
    view.Width = 60;
    view.Height = 50;
    view.InstrumentKind = uint16_t(kind);
    view.HasInstrument = block.present;
    view.Instrument = block.properties;
    QImage img(64, 56, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    try {
        PaintContext ctx(p);
        view.Paint(ctx);
    } catch (const std::exception &) {
    }
    return 0;
}
