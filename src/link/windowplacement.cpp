/*
 * Offsets for instrument windows, placed in runs of five.
 */
#include "link/windowplacement.h"

SWindowPlacement WindowPlacement(int j)
{
    SWindowPlacement placement;
    if (j < 0 || j > 15) {
        placement.bMinimized = j > 15;
        return placement;
    }
    // Example: j = 7 gives run 1, step 2, offset (200, 200).
    const int run = j / 5;
    const int step = j % 5;
    placement.ptOffset = QPoint(run * 100 + step * 50, 100 + step * 50);
    return placement;
}

SWindowPlacement AddedWindowPlacement()
{
    SWindowPlacement placement;
    placement.ptOffset = QPoint(0, 100);
    return placement;
}
