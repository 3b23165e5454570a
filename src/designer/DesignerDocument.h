#pragma once
// Designer documents (".pdc"): the page the designer edits and its objects.
// Every save also writes the picture file (".pic") of the same base name
// that the live picture reads.
//
// Layout (little-endian): version byte (24 written), two option words, the
// printer name, then blocks to the end of the data: 255 and a page record,
// an object (type code; for code 40 the class name; page index byte; the
// object's record), 254 and the end block (int32 0, a string list).

#include "pictures/PictureFile.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace scada {

inline constexpr int kUserPaperSize = 256;
inline constexpr int kDefaultPaperSize = 9; // A4
inline constexpr uint32_t kDefaultPageColor = 0xE7FDFE;

struct DesignerPage {
    int32_t PaperSize = kDefaultPaperSize;
    // Tenths of a millimetre.
    int32_t Width = 2100;
    int32_t Height = 2970;
    uint32_t Color = kDefaultPageColor;
    // Left, top, right, bottom.
    std::array<int32_t, 4> Margins{0, 0, 0, 0};
    uint8_t Orientation = 0; // 0 portrait, 1 landscape
    std::array<uint16_t, 2> PageOptions{0, 0};
    int32_t Columns = 1;
    int32_t ColumnGap = 0;

    // A known paper code takes its paper's size (swapped for landscape);
    // the user-defined code and unknown codes keep width and height.
    void RecomputeSize();
    bool operator==(const DesignerPage &) const = default;
};

struct DesignerDocument {
    uint8_t Version = kCurrentLayout;
    uint16_t OptionWord1 = 0;
    uint16_t OptionWord2 = 0;
    QString Printer;
    DesignerPage Page;
    // Whether the document held a page record (a new document gets one).
    bool HasPage = true;
    ObjectList Objects;
    QStringList ReportVariables;

    std::vector<const TfrView *> ObjectPointers() const;
};

// Reads a designer document. An unreadable header or a version above 24
// throws EReadError. Reading ends early at block byte 253, a block byte
// above 40, a type code or class name without a class, a record that fails,
// or data that ends inside a block; each early end adds "Object[n] Load
// Error!" to errors (n the number of objects read so far) and keeps what was
// read. Returns with complete set to whether the whole data was read.
DesignerDocument ReadDesignerDocument(const QByteArray &data, QStringList *errors = nullptr, bool *complete = nullptr);
// Reads a designer document file; EInOutError when it cannot be opened.
DesignerDocument ReadDesignerDocumentFile(const QString &path, QStringList *errors = nullptr, bool *complete = nullptr);

// The document in the current layout (version 24).
QByteArray WriteDesignerDocument(const DesignerDocument &doc);

// The picture file of a document: version 24, object count, page size,
// the given background colour and every object's record.
QByteArray WriteDesignerPicture(const DesignerDocument &doc, uint32_t backColor);

// The path of the picture file beside a document: the extension becomes ".pic".
QString PicturePathFor(const QString &documentPath);
// The path of the designer document beside a picture file (".pdc").
QString DesignerPathFor(const QString &picturePath);

// Saves the document to path and the picture file beside it. Both are
// written to temporary files first; nothing replaces the old files unless
// both could be written. EFCreateError on failure.
void SaveDesignerFiles(const QString &path, const DesignerDocument &doc, uint32_t backColor);

// The background colour of the picture file at path, when its header reads.
std::optional<uint32_t> PictureBackColor(const QString &picPath);

// A document of a picture: user-defined paper of the picture's page size,
// the picture's background as page colour, and its objects.
DesignerDocument DocumentFromPicture(PictureDocument &&pic);

// The document as JSON (page, options and every object's stored attributes).
QByteArray DesignerDocumentToJson(const DesignerDocument &doc);

} // namespace scada
