#pragma once

#include <QRect>
#include <QSize>

// The form of the main view and its two controls at their design size, in pixels. The form
// is 320 x 200 dialog units of the classic 8-point dialog font (1.5 x 1.625 pixels a unit).
inline constexpr QSize VIEW_FORM_SIZE(480, 325);
inline constexpr QRect VIEW_PICTURE_RECT(0, 0, 318, 202);
inline constexpr QRect VIEW_LIST_RECT(320, 2, 159, 200);

struct SViewControls
{
    QRect rcPicture;
    QRect rcList;
};

// Where the two controls go when the view becomes `size`: the picture keeps its left and top
// edges and scales its right and bottom edges; the list scales its left and bottom edges,
// keeps its top and keeps its distance from the view's right edge.
SViewControls LayoutViewControls(const QSize& initialView, const SViewControls& initial,
                                 const QSize& size);
