#pragma once

#include <QPoint>

// Where the bring-up puts the j-th instrument window, as an offset from the position at which
// the window was created: runs of five going 50 pixels right and down, each run starting 100
// pixels further right; after the sixteenth window they pile up minimized at the origin.
struct SWindowPlacement
{
    QPoint ptOffset;
    bool bMinimized = false;
};

SWindowPlacement WindowPlacement(int j);
// A window added while connected goes 100 pixels below where it was created.
SWindowPlacement AddedWindowPlacement();
