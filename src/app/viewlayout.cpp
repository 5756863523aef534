/*
 * Places the main view's picture and list controls for a new view size from their rectangles at
 * the design size. Each edge is kept, scaled by the view's width or height ratio, or kept at its
 * distance from the right edge.
 */
#include "app/viewlayout.h"

#include <cmath>

namespace {
// Edges are handled as exclusive right/bottom coordinates, as window rectangles are.
int Scale(int edge, double ratio)
{
    return int(std::lround(edge * ratio));
}
} // namespace

SViewControls LayoutViewControls(const QSize& initialView, const SViewControls& initial,
                                 const QSize& size)
{
    // A zero or negative design size would divide by zero, so the design rectangles come back
    // unchanged.
    if (initialView.width() <= 0 || initialView.height() <= 0)
        return initial;
    const double rx = double(size.width()) / initialView.width();
    const double ry = double(size.height()) / initialView.height();

    const QRect& p = initial.rcPicture;
    const int pictureRight = Scale(p.x() + p.width(), rx);
    const int pictureBottom = Scale(p.y() + p.height(), ry);

    const QRect& l = initial.rcList;
    const int listLeft = Scale(l.x(), rx);
    // Example: the list's right edge is 479 in a 480-wide design; at width 960 it is 959, still
    // one pixel inside.
    const int listRight = size.width() - (initialView.width() - (l.x() + l.width()));
    const int listBottom = Scale(l.y() + l.height(), ry);

    SViewControls out;
    out.rcPicture = QRect(p.x(), p.y(), pictureRight - p.x(), pictureBottom - p.y());
    out.rcList = QRect(listLeft, l.y(), listRight - listLeft, listBottom - l.y());
    return out;
}
