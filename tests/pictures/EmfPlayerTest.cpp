// The metafile player: records drawn, damaged metafiles refused as a whole,
// budgets that end a render; and the other bounds on what picture files may
// ask for.
#include "pictures/EmfPlayer.h"
#include "common/ByteStream.h"
#include "common/Errors.h"
#include "pictures/Graphic.h"
#include "pictures/InstrumentStream.h"
#include "pictures/PictureFile.h"

#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// A metafile of width x height pixels holding the given records.
class EmfBuilder {
public:
    // Appends one record as a type word, a size word, the given 32-bit words and any raw tail.
    // Records pile up in call order, and build() places them all together in one run.
    void rec(quint32 type, const QList<qint32> &words, const QByteArray &tail = {})
    {
        ByteWriter w;
        w.u32(type);
        // The size counts the type and size words themselves. So kRectangle with four words is 8 +
        // 4 * 4 = 24 bytes, and kSelect with one word is 12.
        w.u32(quint32(8 + 4 * words.size() + tail.size()));
        for (qint32 v : words)
            w.i32(v);
        w.bytes(tail);
        m_records += w.data();
    }
    // Splices the records in after the first 108 bytes of a blank metafile of the requested size.
    // It then rewrites the 32-bit little-endian value at byte 48 with the new total length, so
    // that value matches the grown data.
    QByteArray build(int width, int height) const
    {
        const QByteArray blank = Emf::blank(width, height);
        QByteArray out = blank.left(108) + m_records + blank.mid(108);
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + 48);
        return out;
    }

private:
    // Raw bytes of every record added so far, already in their final encoded form.
    QByteArray m_records;
};

constexpr quint32 kRectangle = 43, kSelect = 37, kBrush = 39, kPen = 38, kMapMode = 17, kWindowExt = 9,
                  kViewportExt = 11, kPolyline16 = 87;
constexpr qint32 kNullPen = qint32(0x80000008u);

// Builds a metafile whose single rectangle covers box with a green brush. With scaled set, a
// window extent of 2 against a viewport of 1 makes each logical unit half a pixel, so the caller
// gives the box in doubled coordinates.
QByteArray greenBox(int width, int height, const QRect &box, bool scaled = false)
{
    EmfBuilder b;
    if (scaled) { // logical units of half a pixel
        b.rec(kMapMode, {8});
        b.rec(kWindowExt, {2, 2});
        b.rec(kViewportExt, {1, 1});
    }
    // 0x00FF00 reads as pure green whichever byte order the colour word uses, which is what the
    // pixel checks expect.
    b.rec(kBrush, {1, 0, 0x00FF00, 0});
    b.rec(kSelect, {1});
    b.rec(kSelect, {kNullPen});
    // QRect::right() and bottom() are inclusive, so one is added. QRect(10, 5, 10, 10) becomes the
    // record 10, 5, 20, 15 and covers pixels 10..19 by 5..14.
    b.rec(kRectangle, {box.left(), box.top(), box.right() + 1, box.bottom() + 1});
    return b.build(width, height);
}

QColor at(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

} // namespace

TEST(EmfPlayer, DrawsShapesWithTheSelectedBrushInLogicalUnits)
{
    const QImage plain = EmfPlayer::Render(greenBox(40, 30, QRect(10, 5, 10, 10)));
    ASSERT_EQ(plain.size(), QSize(40, 30));
    EXPECT_EQ(at(plain, 15, 10), QColor(0, 255, 0));
    // Alpha 0 outside the box shows that the rendered image starts fully transparent rather than
    // filled.
    EXPECT_EQ(at(plain, 25, 10).alpha(), 0);
    EXPECT_EQ(at(plain, 5, 10).alpha(), 0);

    // window extent twice the viewport's: logical 20..40 is pixels 10..20
    const QImage scaled = EmfPlayer::Render(greenBox(40, 30, QRect(20, 10, 20, 20), true));
    EXPECT_EQ(at(scaled, 15, 10), QColor(0, 255, 0));
    EXPECT_EQ(at(scaled, 25, 10).alpha(), 0);

    // our own writer's bitmap record
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 4x4 image asked for at 20x10 must come back at 20x10 with both far corners red, so the
    // bitmap is stretched over the whole frame.
    const QImage bmp = EmfPlayer::Render(Emf::fromImage(red, 20, 10));
    ASSERT_EQ(bmp.size(), QSize(20, 10));
    EXPECT_EQ(at(bmp, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(at(bmp, 19, 9), QColor(255, 0, 0));
}

TEST(EmfPlayer, DamagedMetafilesAreRefusedWhole)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray good = Emf::fromImage(red, 20, 10);
    ASSERT_TRUE(EmfPlayer::Check(good));
    constexpr int rec = 108; // the bitmap record after the header
    struct Case {
        const char *what;
        qsizetype offset;
        qint32 value;
    };
    // Each case overwrites one field in a copy of a good file. rec + 4 follows the record's type
    // word, where a record's size sits in the layout rec() writes.
    const Case cases[] = {
        {"record size past the data", rec + 4, 0x7FFFFFF0},
        {"record size not a multiple of 4", rec + 4, 250},
        {"bitmap width beyond its pixels", rec + 80 + 4, 30000},
        {"bitmap height beyond its pixels", rec + 80 + 8, -30000},
        {"bitmap header outside the record", rec + 48, 4000},
        {"pixels outside the record", rec + 56, 4000},
        {"bitmap depth", rec + 80 + 14, 7},
        {"bounds of no size", 16, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        // The depth field is 16 bits wide, so only it is written as quint16; a 32-bit write there
        // would also change the two bytes after it.
        if (c.offset == rec + 80 + 14)
            qToLittleEndian<quint16>(quint16(c.value), bad.data() + c.offset);
        else
            qToLittleEndian<qint32>(c.value, bad.data() + c.offset);
        // All three ways in must agree: Check refuses, Render yields a null image, and a Graphic
        // built from the bytes is invalid.
        EXPECT_FALSE(EmfPlayer::Check(bad));
        EXPECT_TRUE(EmfPlayer::Render(bad).isNull());
        EXPECT_FALSE(Graphic(Graphic::Metafile, bad).isValid());
    }

    // points running past their record
    EmfBuilder b;
    ByteWriter pts;
    pts.u32(0), pts.u32(0), pts.u32(0), pts.u32(0);
    // The count claims 1000 points, but only two 16-bit pairs (8 bytes) follow it in the record's
    // tail.
    pts.u32(1000);
    pts.i16(1), pts.i16(1), pts.i16(5), pts.i16(5);
    b.rec(kPolyline16, {}, pts.data());
    EXPECT_FALSE(EmfPlayer::Check(b.build(10, 10)));
}

TEST(EmfPlayer, ARenderOverItsBudgetShowsNoPicture)
{
    // wide strokes zigzagging over the whole frame
    EmfBuilder b;
    b.rec(kPen, {1, 0, 40, 0, 0x0000FF});
    b.rec(kSelect, {1});
    ByteWriter pts;
    pts.u32(0), pts.u32(0), pts.u32(0), pts.u32(0);
    const int n = 8000; // about 400 million pixels touched: over the default budget
    pts.u32(n);
    for (int i = 0; i < n; ++i)
        pts.i16(int16_t(i % 2 ? 1000 : 0)), pts.i16(int16_t(i % 2 ? 800 : 0));
    b.rec(kPolyline16, {}, pts.data());
    const QByteArray emf = b.build(1000, 800);
    // The file is well formed; only the render budget can refuse it.
    ASSERT_TRUE(EmfPlayer::Check(emf));
    EmfPlayer::Limits tight;
    tight.maxWork = 10 * 1000 * 1000;
    // A budget of 10 million units of work stops the render, while 2 to the 40th lets the same
    // file draw.
    EXPECT_TRUE(EmfPlayer::Render(emf, tight).isNull());
    EXPECT_FALSE(EmfPlayer::Render(emf, EmfPlayer::Limits{.maxWork = qint64(1) << 40}).isNull());

    // the picture object shows its placeholder
    PictureDocument doc;
    auto *v = doc.AddAs<TfrPictureView>(gtPicture);
    v->Left = 0;
    v->Top = 0;
    v->Width = 100;
    v->Height = 40;
    // The Graphic itself refuses this metafile under its default budget, so the view holds no
    // valid picture.
    v->Picture = Graphic(Graphic::Metafile, emf);
    EXPECT_FALSE(v->Picture.isValid());
}

TEST(PictureBounds, AWrittenGifWithoutImageGetsAScreenSizedBitmap)
{
    PictureDocument doc;
    auto *g = doc.AddAs<TfrGifView>(gtGif);
    g->Width = 50000;
    g->Height = 40000;
    const PictureDocument back = ReadPicture(WritePicture(doc));
    ASSERT_EQ(back.Objects.size(), 1u);
    const auto &still = static_cast<const TfrGifView &>(*back.Objects[0]).StillImage;
    // The still keeps the object's proportions with its width held to 1024: 40000 * 1024 / 50000 =
    // 819.2, kept as 819. The stored Width stays 50000.
    EXPECT_EQ(still.size(), QSize(1024, 819));
    EXPECT_EQ(back.Objects[0]->Width, 50000);
}

TEST(PictureBounds, InstrumentSettingsCountsAreBoundedByTheBytesLeft)
{
    // The block's fields are big-endian. Its last field claims 0x7FFFFFFF entries with no bytes
    // behind it, and reading must raise EReadError.
    ByteWriter block;
    block.u32be(1);
    block.u32be(0);
    block.u32be(QMetaType::QVariantList);
    block.u8(0);
    block.u32be(0x7FFFFFFF);
    ByteWriter w;
    // The block travels behind a little-endian 32-bit length of its own bytes.
    w.u32(uint32_t(block.data().size()));
    w.bytes(block.data());
    ByteReader r(w.data());
    EXPECT_THROW(ReadInstrumentBlock(r), EReadError);

    // a sound block of every kind of value the settings hold reads back
    QVariantMap m{{"A", 1.5},
                  {"B", QStringList{"x", "y"}},
                  {"C", QVariantList{1, "two", true}},
                  {"D", QVariantMap{{"E", QByteArray("\x01\x02")}}},
                  {"F", qlonglong(-7)}};
    ByteWriter good;
    WriteInstrumentBlock(good, true, m);
    ByteReader gr(good.data());
    EXPECT_EQ(ReadInstrumentBlock(gr).properties, m);
}

TEST(PictureBounds, AreasOfObjectsAtTheFarEndOfTheCoordinatesStayBounded)
{
    TfrMemoView m;
    m.Left = -100;
    m.Top = INT_MIN + 5;
    m.Width = INT_MAX;
    m.Height = INT_MAX;
    m.Border = 15;
    m.BorderWidth = 8;
    const QRect r = m.ClipRegion(true).boundingRect();
    // An enlarged region reaches half the border width plus 10 beyond the object: 8 / 2 + 10 = 14
    // to the left of -100.
    EXPECT_EQ(r.left(), -100 - 4 - 10);
    // The far edges are clamped to plus or minus kCoordinateLimit, however large Left, Top, Width
    // and Height are.
    EXPECT_EQ(r.right(), kCoordinateLimit - 1);
    EXPECT_EQ(r.top(), -kCoordinateLimit);
    EXPECT_FALSE(m.Contains(QPoint(-200, 0)));
    // Contains tests the object's own extent. So a point near INT_MAX lies inside, even though the
    // clip region stops at kCoordinateLimit - 1.
    EXPECT_TRUE(m.Contains(QPoint(INT_MAX - 200, 0)));
    TfrLineView l;
    l.Left = -10;
    l.Top = 5;
    l.Width = INT_MAX;
    l.Height = 0;
    const QRect lr = l.ClipRegion(true).boundingRect();
    // Here the enlarged region reaches 10 beyond the line's left end at -10.
    EXPECT_EQ(lr.left(), -20);
    EXPECT_EQ(lr.right(), kCoordinateLimit - 1);
    // an object wholly beyond the bounds has nothing to repaint
    TfrMemoView far;
    far.Left = INT_MAX - 5;
    far.Width = 100;
    // An object starting beyond the clamp has an empty clip region. Yet Contains still answers
    // from its own extent, which depends on the default Height.
    EXPECT_TRUE(far.ClipRegion(true).isEmpty());
    EXPECT_TRUE(far.Contains(QPoint(INT_MAX, 1)) == (far.Height > 1));
}
