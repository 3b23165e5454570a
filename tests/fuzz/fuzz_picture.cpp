// Picture files: read, paint every object on an image, write, read again
// and compare.
#include "FuzzSupport.h"

#include "pictures/PictureFile.h"

#include <QImage>
#include <QPainter>
#include <climits>

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PictureDocument doc;
    try {
        QStringList errors;
        // Errors from reading the input are ignored; only a throw refuses it.
        doc = ReadPicture(fuzz::Bytes(data, size), &errors);
    } catch (const std::exception &) {
        return 0;
    }
    (void)doc.AreaSize();
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        for (const auto &o : doc.Objects) {
            (void)o->ClipRegion(true);
            (void)o->ClipRegion(false);
            // Hit-testing is probed inside the image, at a negative x, and at both int limits.
            for (const QPoint &at : {QPoint(1, 1), QPoint(-5, 7), QPoint(INT_MAX, INT_MAX), QPoint(INT_MIN, 0)})
                (void)o->Contains(at);
            // Each object gets its own PaintContext, and a throw from one object's Paint is caught
            // so that the objects after it are still painted.
            try {
                PaintContext ctx(p);
                o->Paint(ctx);
            } catch (const std::exception &) {
            }
        }
    }
    (void)PictureToJson(doc);
    const QByteArray first = WritePicture(doc);
    QStringList errors;
    PictureDocument again;
    try {
        again = ReadPicture(first, &errors);
    } catch (const std::exception &) {
        fuzz::Finding("a written picture cannot be read");
    }
    // Unlike the input, a written picture must read with no errors.
    fuzz::Expect(errors.isEmpty(), "a written picture reads with errors");
    fuzz::Expect(again.Objects.size() == doc.Objects.size(), "a written picture loses objects");
    // Writing what was read back must give the same bytes as the first write.
    fuzz::Expect(WritePicture(again) == first, "a picture read back writes differently");
    return 0;
}
