/*
 * Turns a chosen file into the graphic a picture object stores, and lets the engineer preview,
 * replace or clear it. GraphicFromFileBytes first tries the formats kept byte for byte, then falls
 * back to any image Qt can decode, re-encoded as a bitmap. loadClick() feeds it a file's bytes,
 * and load() and store() move the graphic between the dialog and the object.
 */
#include "config/ui/ImageEditor.h"

#include "config/ui/ConfigWidgets.h"
#include "config/ui/EditorChoosers.h"
#include "platform/Prompt.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace scada {

namespace {

// Files larger than this are not images an engineer places on a picture.
constexpr qint64 kMaxImageFile = 64 << 20;

// Reads four bytes starting at at as a little-endian unsigned number; callers check the size
// first. Example: bytes 36 00 01 00 give 0x00010036 = 65590.
uint32_t le32(const QByteArray &b, int at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

} // namespace

std::optional<Graphic> GraphicFromFileBytes(const QByteArray &bytes)
{
    // kept as they are only when the header's own length matches the file,
    // since a picture file reads them back by that length
    if (bytes.size() >= 26 && bytes.startsWith("BM") && le32(bytes, 2) == uint32_t(bytes.size())) {
        // A bitmap whose length field disagrees with the file, or which Graphic rejects, is not
        // refused: it falls through to the Qt decoder below.
        Graphic g(Graphic::Bitmap, bytes);
        if (g.isValid())
            return g;
    }
    // Unlike the bitmap and icon branches, a metafile that Graphic rejects ends the search with
    // nothing; it is never tried as another format.
    if (bytes.size() >= 52 && le32(bytes, 0) == 1 && bytes.mid(40, 4) == " EMF" &&
        le32(bytes, 48) == uint32_t(bytes.size())) {
        Graphic g(Graphic::Metafile, bytes);
        if (g.isValid())
            return g;
        return std::nullopt;
    }
    // An icon that Graphic rejects also falls through to the Qt decoder.
    if (bytes.size() >= 6 && bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4))) {
        Graphic g(Graphic::Icon, bytes);
        if (g.isValid())
            return g;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt takes this limit in megabytes, so it refuses images whose decoding would need more than
    // 64 MB.
    reader.setAllocationLimit(64);
    const QImage img = reader.read();
    if (img.isNull())
        return std::nullopt;
    // stored as a bitmap, which must read back as the picture shows it (a
    // picture larger than the graphics allow is refused)
    Graphic g = Graphic::fromImage(img);
    if (!g.isValid())
        return std::nullopt;
    return g;
}

TFormImageEditor::TFormImageEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormImageEditor"));
    setWindowTitle(QStringLiteral("Image"));
    auto *layout = new QVBoxLayout(this);
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setMinimumSize(240, 180);
    Preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(Preview, 1);
    auto *row = new QHBoxLayout;
    LoadBtn = NamedButton(QStringLiteral("LoadBtn"), QStringLiteral("Load"), this);
    ClearBtn = NamedButton(QStringLiteral("ClearBtn"), QStringLiteral("Clear"), this);
    OkBtn = NamedButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), this);
    CancelBtn = NamedButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    OkBtn->setDefault(true);
    row->addWidget(LoadBtn);
    row->addWidget(ClearBtn);
    row->addStretch();
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    connect(LoadBtn, &QPushButton::clicked, this, &TFormImageEditor::loadClick);
    // Clear empties the graphic; store() then writes the empty graphic to the object.
    connect(ClearBtn, &QPushButton::clicked, this, [this] {
        picture = Graphic();
        showPicture();
    });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormImageEditor::load(const TfrPictureView &obj)
{
    picture = obj.Picture;
    showPicture();
}

void TFormImageEditor::store(TfrPictureView &obj) const
{
    obj.Picture = picture;
}

void TFormImageEditor::showPicture()
{
    // An empty graphic, or one that does not convert to an image, leaves the preview blank.
    const QImage img = picture.isEmpty() ? QImage() : picture.toImage();
    if (img.isNull()) {
        Preview->setPixmap(QPixmap());
        return;
    }
    // Scaled to the label's size at the moment of the call, keeping the aspect ratio.
    Preview->setPixmap(QPixmap::fromImage(img).scaled(Preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFormImageEditor::loadClick()
{
    const QString file = m_ctx.choosers->chooseOpenFile(
        this,
        QStringLiteral("All images|*.bmp *.ico *.emf *.png *.jpg *.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
                       "Enhanced metafiles (*.emf)|*.emf|PNG and JPEG images|*.png *.jpg *.jpeg"));
    if (file.isEmpty())
        return;
    QFile f(file);
    std::optional<Graphic> g;
    // The size is checked before opening, so files over 64 << 20 = 67,108,864 bytes are never
    // read. Such a file, or one that fails to open, leaves g empty and gets the same error.
    if (f.size() <= kMaxImageFile && f.open(QIODevice::ReadOnly))
        g = GraphicFromFileBytes(f.readAll());
    if (!g) {
        m_ctx.prompt->error(QStringLiteral("Failed to load ") + file);
        return;
    }
    // A failed load returns above and keeps the previous graphic.
    picture = *g;
    showPicture();
}

} // namespace scada
