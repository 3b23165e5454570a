#pragma once
// Our own player of enhanced metafiles on QPainter.
//
// A metafile is checked as a whole before anything is drawn: the header,
// every record's size against the bytes present, every bitmap header and
// pixel array inside a record against that record, bitmap dimensions and
// the total of decoded pixels. Playing then draws the records that pictures
// and symbols use (shapes, polylines and polygons in both point sizes,
// paths, pens, brushes, fonts, text, bitmaps, mapping modes, world
// transforms, saved states); other records are skipped. A play that exceeds
// its work or time budget stops and reports failure, so that a hostile
// metafile costs a bounded amount of time and memory.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace scada::EmfPlayer {

struct Limits {
    // Largest width or height of a bitmap inside a metafile.
    int maxBitmapSide = 16384;
    // Total pixels of all bitmaps a metafile may decode in one play.
    qint64 maxDecodedPixels = 8 * 1024 * 1024;
    // Records, points, characters and an estimate of pixels touched.
    qint64 maxWork = 256LL * 1024 * 1024;
    // Wall-clock backstop in milliseconds.
    int maxMilliseconds = 400;
    // Largest rendered image side (the natural size is scaled to fit).
    int maxImageSide = 2048;
};

struct Header {
    QRect bounds;      // device units of the reference device
    QSize device;      // reference device in pixels
    QSize millimetres; // and in millimetres
    quint32 handles = 0;
};

// Checks the whole metafile; on success fills header. why (optional)
// receives the first fault.
bool Check(const QByteArray &emf, Header *header = nullptr, QString *why = nullptr, const Limits &limits = Limits());

// Renders the metafile into an image of its natural size (scaled down to
// fit maxImageSide). A null image when the metafile is not sound or the
// render does not finish within budget.
QImage Render(const QByteArray &emf, const Limits &limits = Limits());

} // namespace scada::EmfPlayer
