// Metafiles (and the bitmaps and icons of picture objects): decode, measure
// and render through Graphic, and check the metafile player directly.
#include "FuzzSupport.h"

#include "pictures/EmfPlayer.h"
#include "pictures/Graphic.h"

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
    const QByteArray bytes = fuzz::Bytes(data, size);
    // The kind is chosen from the leading bytes: "BM" makes a bitmap, the four bytes 00 00 01 00
    // an icon, and anything else is tried as a metafile.
    Graphic::Kind kind = Graphic::Metafile;
    if (bytes.startsWith("BM"))
        kind = Graphic::Bitmap;
    else if (bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        kind = Graphic::Icon;
    const Graphic g(kind, bytes);
    const bool valid = g.isValid();
    const QSize s = g.size();
    // The check runs both ways: a valid graphic must render an image, and an invalid one must
    // render a null image.
    fuzz::Expect(valid == !g.toImage().isNull(), "a valid graphic renders no image");
    if (valid) {
        fuzz::Expect(!s.isEmpty(), "a valid graphic has no size");
        // Width times height is taken in qint64 so that large sides cannot overflow int; the bound
        // is 8 * 1024 * 1024 = 8388608 pixels.
        fuzz::Expect(qint64(g.toImage().width()) * g.toImage().height() <= 8LL * 1024 * 1024,
                     "a graphic decodes to more pixels than the bound");
    }
    QImage img(48, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        g.draw(p, QRectF(2, 2, 44, 36));
    }
    if (kind == Graphic::Metafile) {
        EmfPlayer::Header h;
        // The player is checked on its own; whenever it accepts the bytes, both sides of the
        // header bounds must be positive.
        if (EmfPlayer::Check(bytes, &h))
            fuzz::Expect(h.bounds.width() > 0 && h.bounds.height() > 0, "a sound metafile has empty bounds");
    }
    return 0;
}
