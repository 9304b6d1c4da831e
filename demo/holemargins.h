// Glass margins that leave a hole: the frame extends from the client
// rectangle's edges up to the hole's edges (both in client coordinates).
#pragma once

#include <windows.h>
#include <uxtheme.h>

inline MARGINS MarginsAroundHole(const RECT &hole, const RECT &client)
{
    MARGINS margins;
    margins.cxLeftWidth = hole.left;
    margins.cxRightWidth = client.right - hole.right;
    margins.cyTopHeight = hole.top;
    margins.cyBottomHeight = client.bottom - hole.bottom;
    return margins;
}
