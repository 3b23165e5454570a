#pragma once
// Objects, pages and live-picture environments as the picture tests build
// them, and a pixel count for checking what was painted.

#include "live/ui/LivePicture.h"
#include "pictures/PictureFile.h"
#include "platform/TimerService.h"

#include <QColor>
#include <QImage>
#include <QRect>

namespace scada::test {

// Places an object at (left, top) with the given size.
inline void Place(TfrView &v, int left, int top, int width, int height)
{
    v.Left = left;
    v.Top = top;
    v.Width = width;
    v.Height = height;
}

// An object of class T added to doc, placed and bound to a point of a unit
// of station 1.
template <class T>
T *Add(PictureDocument &doc, int code, int left, int top, int width, int height, int unit = 1, int point = 1)
{
    T *o = doc.AddAs<T>(code);
    Place(*o, left, top, width, height);
    o->BindStation = 1, o->BindUnit = uint16_t(unit), o->BindPoint = uint16_t(point);
    return o;
}

// An empty page of width x height in tenths of a millimetre.
inline PictureDocument Page(int width, int height, uint32_t back = 0xFFFFFF)
{
    PictureDocument d;
    d.PageWidth = width;
    d.PageHeight = height;
    d.BackColor = back;
    return d;
}

// What every live picture of the tests is given: its folder, the prompt,
// the scroll box and name field it shows in, its timers and points.
inline PictureEnvironment LiveEnvironment(const QString &programDir, Prompt &prompt, QScrollArea &scroll,
                                          QLineEdit &edit, TimerService &timers, const PointModel &points)
{
    PictureEnvironment env;
    env.ProgramDir = programDir;
    env.prompt = &prompt;
    env.ScrollBox1 = &scroll;
    env.Edit1 = &edit;
    env.timers = &timers;
    env.points = &points;
    return env;
}

// Pixels of colour c inside r.
inline int CountPixels(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

} // namespace scada::test
