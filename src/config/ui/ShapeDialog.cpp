/*
 * Shows eight buttons whose icons are painted by a TfrNewShapeView of each shape kind. A click
 * stores that kind in shapeKind and accepts the dialog.
 */
#include "config/ui/ShapeDialog.h"

#include "common/Colour.h"
#include "pictures/PictureObjects.h"

#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace scada {

namespace {

// The shape of a kind, painted by the shape object itself.
QIcon shapeIcon(uint8_t kind)
{
    constexpr int w = 48, h = 32;
    // The image extends 2 pixels beyond the 48 x 32 shape, which makes it 50 x 34, the same icon
    // size the buttons are given.
    QImage img(w + 2, h + 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    TfrNewShapeView shape;
    shape.Left = 0;
    shape.Top = 0;
    shape.Width = w;
    shape.Height = h;
    shape.ShapeKind = kind;
    shape.BackColor = clWhite;
    shape.BorderColor = clBlack;
    QPainter p(&img);
    PaintContext ctx(p);
    shape.Paint(ctx);
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

TFormShapeDlg::TFormShapeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormShapeDlg"));
    setWindowTitle(QStringLiteral("Shape Form"));
    auto *grid = new QGridLayout(this);
    for (int k = 0; k < 8; ++k) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sbShape%1").arg(k));
        b->setAutoRaise(true);
        b->setIcon(shapeIcon(uint8_t(k)));
        b->setIconSize(QSize(50, 34));
        // Buttons fill two columns, so kind 5 lands in row 2, column 1.
        grid->addWidget(b, k / 2, k % 2);
        // k is captured by value, so each button stores its own kind.
        connect(b, &QToolButton::clicked, this, [this, k] {
            shapeKind = uint8_t(k);
            accept();
        });
        sbShape[k] = b;
    }
}

} // namespace scada
