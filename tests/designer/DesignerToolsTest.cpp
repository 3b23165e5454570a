// The designer's tools: handles and resizing, the nearest object for the
// arrow keys, pop-up entries, tool bar settings and defaults, page options.
#include "designer/DesignerTools.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Builds an object of the given type and geometry outside any list; the caller owns it.
std::unique_ptr<TfrView> make(int code, int left, int top, int width = 10, int height = 10)
{
    auto v = CreateObject(code);
    v->Left = left, v->Top = top, v->Width = width, v->Height = height;
    return v;
}

} // namespace

// For r = (100, 50, 40 x 20) the handles sit at the corners and at the edge midpoints x = 120 and
// y = 60. A point 3 pixels off still hits, as (120, 73) hits Bottom. (104, 50), on the top edge 4
// from the corner, hits none, and neither does the centre.
TEST(DesignerTools, HandlesAndResizing)
{
    const QRect r(100, 50, 40, 20);
    struct Case {
        QPoint at;
        Handle want;
    } hits[] = {{{100, 50}, Handle::TopLeft},   {{120, 50}, Handle::Top},         {{140, 48}, Handle::TopRight},
                {{142, 60}, Handle::Right},     {{140, 70}, Handle::BottomRight}, {{120, 73}, Handle::Bottom},
                {{98, 70}, Handle::BottomLeft}, {{100, 60}, Handle::Left},        {{120, 60}, Handle::None},
                {{104, 50}, Handle::None}};
    for (const Case &c : hits)
        EXPECT_EQ(HandleAt(r, c.at), c.want) << c.at.x() << "," << c.at.y();
    // a 2 x 2 object: the corner wins over the side handles at the same spot
    EXPECT_EQ(HandleAt(QRect(10, 10, 2, 2), QPoint(12, 12)), Handle::BottomRight);

    // ResizedRect moves only the edges the handle owns: TopLeft by (-5, -7) gives 45 x 27 at (95,
    // 43). Left dragged 60 would leave width -20, so it stops at width 0 with left on the right
    // edge 140; Bottom by -50 stops at height 0 in the same way.
    struct Resize {
        Handle h;
        QPoint d;
        QRect want;
    } sizes[] = {
        {Handle::BottomRight, {5, 7}, {100, 50, 45, 27}}, {Handle::TopLeft, {-5, -7}, {95, 43, 45, 27}},
        {Handle::Top, {9, 3}, {100, 53, 40, 17}},     // x ignored
        {Handle::Right, {-10, 9}, {100, 50, 30, 20}}, // y ignored
        {Handle::Left, {60, 0}, {140, 50, 0, 20}},    // stops at the right edge
        {Handle::Bottom, {0, -50}, {100, 50, 40, 0}}, // stops at the top edge
        {Handle::None, {5, 5}, {100, 50, 40, 20}},
    };
    for (const Resize &c : sizes)
        EXPECT_EQ(ResizedRect(r, c.h, c.d), c.want) << int(c.h);
}

// All objects are 10 x 10. NearestObject returns an index into objs, or -1 when nothing lies that
// way or the start index is out of range. Right picks near (60 across, 10 down) over far and
// diagonal. Down picks the object at (110, 200) although the diagonal one is nearer vertically, 80
// against 100.
TEST(DesignerTools, NearestObjectInEachDirection)
{
    //        [up 100,0]
    // [left 0,100]  [from 100,100]  [near 160,110]  [far 300,100]
    //        [down 110,200]   [diagonal 200,180]
    ObjectList list;
    for (QPoint p : {QPoint(100, 100), QPoint(100, 0), QPoint(0, 100), QPoint(160, 110), QPoint(300, 100),
                     QPoint(110, 200), QPoint(200, 180)})
        list.push_back(make(gtLine, p.x(), p.y()));
    std::vector<const TfrView *> objs;
    for (const auto &o : list)
        objs.push_back(o.get());
    EXPECT_EQ(NearestObject(objs, 0, ArrowDirection::Up), 1);
    EXPECT_EQ(NearestObject(objs, 0, ArrowDirection::Left), 2);
    EXPECT_EQ(NearestObject(objs, 0, ArrowDirection::Right), 3);
    EXPECT_EQ(NearestObject(objs, 0, ArrowDirection::Down), 5);
    EXPECT_EQ(NearestObject(objs, 1, ArrowDirection::Up), -1) << "nothing above";
    EXPECT_EQ(NearestObject(objs, 4, ArrowDirection::Right), -1);
    EXPECT_EQ(NearestObject(objs, 9, ArrowDirection::Right), -1) << "no such object";
}

// Image classes get three entries, text gets one and the rest get none. SelectionMenuItems offers
// entries only when all selected objects share a class. Toggling bit 4 with a at 5 and b at 1: the
// bit is not set on both, so the entry is unchecked and toggling sets it on both (5 and 5).
// Toggling bit 1, which is set on both, clears it (4 and 4).
TEST(DesignerTools, PopupEntriesToggleOptionBits)
{
    const QStringList image{"Stretched", "Center picture", "Keep aspect ratio"};
    struct Case {
        int code;
        QStringList texts;
    } cases[] = {{gtPicture, image},      {gtWmf, image}, {gtFtu, image}, {gtGif, image},
                 {gtMemo, {"Word wrap"}}, {gtLine, {}},   {gtYx, {}},     {gtIoComp, {}}};
    for (const Case &c : cases) {
        QStringList texts;
        for (const auto &i : AddMenuItems(*CreateObject(c.code)))
            texts << i.Text;
        EXPECT_EQ(texts, c.texts) << c.code;
    }

    auto a = make(gtPicture, 0, 0), b = make(gtPicture, 20, 0), t = make(gtMemo, 40, 0);
    a->Options = 5, b->Options = 1;
    EXPECT_EQ(SelectionMenuItems({a.get(), b.get()}).size(), 3u);
    EXPECT_TRUE(SelectionMenuItems({a.get(), t.get()}).empty()) << "classes mixed";
    EXPECT_TRUE(SelectionMenuItems({}).empty());
    // "Center picture" set on one of two: unchecked, and checking sets it on both
    EXPECT_FALSE(MenuItemChecked({a.get(), b.get()}, 4));
    ToggleMenuItem({a.get(), b.get()}, 4);
    EXPECT_EQ(a->Options, 5);
    EXPECT_EQ(b->Options, 5);
    ToggleMenuItem({a.get(), b.get()}, 1);
    EXPECT_EQ(a->Options, 4);
    EXPECT_EQ(b->Options, 4);
    // Word wrap is bit 2; toggling it on the one text that has it clears it.
    t->Options = 2;
    ToggleMenuItem({t.get()}, 2);
    EXPECT_EQ(t->Options, 0) << "word wrap off";
}

// Each accepted setting goes to every selected object that has the property and is also stored in
// d. Bold on, Underline on, Bold off leave style 4. HAlign 2, VAlign 16 and Rotate add up to
// alignment 2 | 4 | 16. BorderTop and BorderLeft together give 8 | 4.
TEST(DesignerTools, StyleSettingsApplyAndBecomeDefaults)
{
    DesignerDefaults d;
    auto memo = make(gtMemo, 0, 0);
    auto yx = make(gtYx, 20, 0);
    auto *m = static_cast<TfrMemoView *>(memo.get());
    const std::vector<TfrView *> sel{memo.get(), yx.get()};

    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::FontSize, 14));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::Bold, 1));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::Underline, 1));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::Bold, 0));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::FontName, 0, "Courier New"));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::HAlign, 2));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::VAlign, 16));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::Rotate, 1));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BorderTop, 1));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BorderLeft, 1));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BackColor, 0x00FF00));
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BorderWidth, 3));
    EXPECT_EQ(m->Font.FontSize, 14);
    EXPECT_EQ(m->Font.FontStyle, 4);
    EXPECT_EQ(m->Font.FontName, "Courier New");
    EXPECT_EQ(m->Alignment, 2 | 4 | 16);
    for (TfrView *v : sel) {
        EXPECT_EQ(v->Border, 8 | 4);
        EXPECT_EQ(v->BackColor, 0x00FF00u);
        EXPECT_EQ(v->BorderWidth, 3);
    }
    // out of range: rejected, nothing changed
    EXPECT_FALSE(ApplyStyle(sel, d, StyleSetting::FontSize, 0));
    // A false return leaves the objects untouched, so size 14 and width 3 from before stay.
    EXPECT_FALSE(ApplyStyle(sel, d, StyleSetting::BorderWidth, 1001));
    EXPECT_FALSE(ApplyStyle(sel, d, StyleSetting::FontName, 0, "  "));
    EXPECT_EQ(m->Font.FontSize, 14);
    EXPECT_EQ(yx->BorderWidth, 3);

    // all sides and none; a diagonal starts from none when a side is set
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BorderAll, 0));
    EXPECT_EQ(yx->Border, 0xF);
    // 200 has bits above the four sides of 0xF. Setting one side starts from zero, which gives 1
    // rather than 1 | (200 & 0xF) = 9.
    yx->Border = 200;
    EXPECT_TRUE(ApplyStyle({yx.get()}, d, StyleSetting::BorderRight, 1));
    EXPECT_EQ(yx->Border, 1);
    EXPECT_TRUE(ApplyStyle(sel, d, StyleSetting::BorderNone, 0));
    EXPECT_EQ(memo->Border, 0);

    // a new text takes every default; a line keeps its own side
    auto text = CreateObject(gtMemo);
    // A new object takes the settings stored in d through ApplyDefaults; the text is checked
    // against each value set above.
    ApplyDefaults(*text, d);
    auto *t = static_cast<TfrMemoView *>(text.get());
    EXPECT_EQ(t->Font.FontName, "Courier New");
    EXPECT_EQ(t->Font.FontSize, 14);
    EXPECT_EQ(t->Font.FontStyle, 4);
    EXPECT_EQ(t->Alignment, 2 | 4 | 16);
    EXPECT_EQ(t->BackColor, 0x00FF00u);
    EXPECT_EQ(t->BorderWidth, 3);
    auto line = CreateObject(gtLine);
    ApplyDefaults(*line, d);
    // The line's Border stays 4 after ApplyDefaults while its width follows d.
    EXPECT_EQ(line->Border, 4);
    EXPECT_EQ(line->BorderWidth, 3);
}

// Millimetre texts convert at 3.6 pixels per millimetre and are truncated: 10 gives 36, 3 gives
// 10.8 cut to 10, and -5 gives -18. Padding is trimmed, and text that is not a number gives 0.
// Going back, 10 pixels is 2.78 mm, shown as "2".
TEST(DesignerTools, PageOptions)
{
    struct Mm {
        const char *text;
        int pixels;
    } lengths[] = {{"10", 36}, {"3", 10}, {" 25 ", 90}, {"x", 0}, {"", 0}, {"-5", -18}};
    for (const Mm &c : lengths)
        EXPECT_EQ(MillimetresToPixels(c.text), c.pixels) << c.text;
    EXPECT_EQ(PixelsToMillimetres(36), "10");
    EXPECT_EQ(PixelsToMillimetres(10), "2");

    // Paper sizes are held in tenths of a millimetre, so "99.5" becomes 995. A user size that is
    // not a number, is negative or is zero falls back to code 9 at 2100 x 2970, and orientation 1
    // swaps width and height.
    struct Paper {
        int code;
        const char *w, *h;
        int orientation;
        int wantCode, wantW, wantH;
    } papers[] = {
        {kUserPaperSize, "150", "99.5", 0, kUserPaperSize, 1500, 995},
        {kUserPaperSize, "abc", "100", 0, 9, 2100, 2970},
        {kUserPaperSize, "-150", "100", 1, 9, 2970, 2100},
        {kUserPaperSize, "0", "100", 0, 9, 2100, 2970},
        {9, "", "", 1, 9, 2970, 2100},
        {8, "", "", 0, 8, 2970, 4200}, // A3
    };
    for (const Paper &c : papers) {
        PageOptionValues v = PageOptionsOf(DesignerPage(), 0xFFFFFF);
        v.PaperSize = c.code, v.WidthMm = c.w, v.HeightMm = c.h, v.Orientation = uint8_t(c.orientation);
        const DesignerPage p = ApplyPageOptions(DesignerPage(), v);
        EXPECT_EQ(p.PaperSize, c.wantCode) << c.w;
        EXPECT_EQ(p.Width, c.wantW) << c.w;
        EXPECT_EQ(p.Height, c.wantH) << c.w;
    }

    // the values shown are the page's; confirmed margins, options and colour go back
    DesignerPage page;
    // 72 pixels shows as "20" mm. A margin that is not a number goes back as 0 and the gap "5" as
    // 18, Option2 sets the second option word, and the colour passed to PageOptionsOf comes back
    // in Color.
    page.Margins = {36, 72, 54, 18};
    PageOptionValues v = PageOptionsOf(page, 0x0000FF);
    EXPECT_EQ(v.MarginMm[1], "20");
    EXPECT_EQ(v.Color, 0x0000FFu);
    v.MarginMm[2] = "oops";
    v.ColumnGapMm = "5";
    v.Option2 = true;
    const DesignerPage p = ApplyPageOptions(page, v);
    EXPECT_EQ(p.Margins, (std::array<int32_t, 4>{36, 72, 0, 18}));
    EXPECT_EQ(p.ColumnGap, 18);
    EXPECT_EQ(p.PageOptions, (std::array<uint16_t, 2>{0, 1}));
    EXPECT_EQ(p.Color, 0x0000FFu);

    // UnitText shows pixels, millimetres or inches for unit 0, 1 or 2 at 96 pixels to the inch: 96
    // pixels are 25.4 mm and 1.00 inch.
    EXPECT_EQ(UnitText(96, 0), "96");
    EXPECT_EQ(UnitText(96, 1), "25.4");
    EXPECT_EQ(UnitText(96, 2), "1.00");
}
