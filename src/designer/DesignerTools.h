#pragma once
// The designer's tools without a window: resizing at the selection handles,
// the nearest object in an arrow's direction, the pop-up entries of objects,
// the label and area tool bar settings with the defaults they leave for new
// objects, and the page option values.

#include "designer/DesignerDocument.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace scada {

// The eight handles around a selected object, clockwise from top-left.
enum class Handle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// The centre points of the handles of r, in the order of Handle (from TopLeft).
std::array<QPoint, 8> HandlePoints(const QRect &r);
// The handle of r within tolerance pixels of p; None when there is none.
Handle HandleAt(const QRect &r, QPoint p, int tolerance = 3);
// r with the edges that handle h moves shifted by delta; an edge stops at the
// opposite edge, so that width and height never become negative.
QRect ResizedRect(const QRect &r, Handle h, QPoint delta);

enum class ArrowDirection { Left, Right, Up, Down };
// The index of the object nearest to objects[from] whose centre lies in the
// given direction (strictly), by the distance between the centres; the
// lateral offset counts double, so that objects in line are preferred.
// -1 when there is none.
int NearestObject(const std::vector<const TfrView *> &objects, int from, ArrowDirection dir);

// One check entry of an object's pop-up menu: the text and the Options bit
// it sets or clears.
struct DesignerMenuItem {
    QString Text;
    uint16_t Bit = 0;
    bool operator==(const DesignerMenuItem &) const = default;
};

// The entries the object adds to the designer's pop-up menu: image objects
// (picture, symbol, unit, GIF) "Stretched", "Center picture" and "Keep
// aspect ratio"; texts "Word wrap"; other classes none.
std::vector<DesignerMenuItem> AddMenuItems(const TfrView &v);
// The entries for a selection: those of its objects when one is selected or
// all are of the same class; none otherwise.
std::vector<DesignerMenuItem> SelectionMenuItems(const std::vector<TfrView *> &sel);
// Whether the entry shows checked: the bit is set on every selected object.
bool MenuItemChecked(const std::vector<TfrView *> &sel, uint16_t bit);
// Sets the bit on every selected object, or clears it when it is checked.
void ToggleMenuItem(const std::vector<TfrView *> &sel, uint16_t bit);

// The attributes a new object takes: the values last applied with the label
// and area tool bars.
struct DesignerDefaults {
    int32_t BorderWidth = 1;
    uint32_t BorderColor = clBlack;
    uint32_t BackColor = clNone;
    uint16_t Border = 0;
    FontAttrs Font;
    int32_t Alignment = 0;
    uint32_t HighlightColor = 0xFFFFFF;
};

// Gives a newly inserted object the defaults (a line keeps its own side,
// which painting normalises; the font and alignment go to texts only).
void ApplyDefaults(TfrView &v, const DesignerDefaults &d);

// The settings of the label tool bar (texts) and the area tool bar (every
// object).
enum class StyleSetting {
    FontName,       // text
    FontSize,       // value
    Bold,           // value 0 or 1
    Italic,         // value 0 or 1
    Underline,      // value 0 or 1
    FontColor,      // value a colour
    HAlign,         // value 0 left, 1 right, 2 centre, 3 justified
    Rotate,         // value 0 or 1
    VAlign,         // value 0 top, 8 centre, 16 bottom
    HighlightColor, // value a colour
    BorderLeft,     // value 0 or 1
    BorderTop,      // value 0 or 1
    BorderRight,    // value 0 or 1
    BorderBottom,   // value 0 or 1
    BorderAll,
    BorderNone,
    BackColor,   // value a colour
    BorderColor, // value a colour
    BorderWidth, // value pixels, 0 to 1000
};
// Applies a setting to every selected object that has the attribute and
// remembers it in defaults. False (and nothing changed) for a font size or
// border width out of range or an empty font name.
bool ApplyStyle(const std::vector<TfrView *> &sel, DesignerDefaults &defaults, StyleSetting setting, int64_t value,
                const QString &text = {});

// Page option conversions: lengths are typed in millimetres and stored in
// pixels as mm * 18 div 5, and shown as pixels * 5 div 18. Text that is not
// a number gives 0.
int MillimetresToPixels(const QString &mm);
QString PixelsToMillimetres(int pixels);
// A typed user-defined paper dimension in millimetres as tenths of a
// millimetre; nothing when it is not a positive number.
std::optional<int32_t> PaperTenths(const QString &mm);

// The values of "Page option".
struct PageOptionValues {
    int32_t PaperSize = kDefaultPaperSize;
    QString WidthMm, HeightMm; // user-defined paper size, millimetres
    uint8_t Orientation = 0;
    QString MarginMm[4];
    QString ColumnGapMm;
    bool Option1 = false, Option2 = false;
    uint32_t Color = 0xFFFFFF;
};
PageOptionValues PageOptionsOf(const DesignerPage &page, uint32_t backColor);
// The page with the confirmed values: a user-defined size that is not a
// positive number falls back to paper code 9; the size is recomputed.
DesignerPage ApplyPageOptions(DesignerPage page, const PageOptionValues &v);

// A value in the designer's unit (0 pixels, 1 millimetres, 2 inches) for the
// status bar, at 96 pixels per inch.
QString UnitText(int pixels, int units);

} // namespace scada
