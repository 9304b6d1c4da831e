// Legibility of text as the desktop composes it: relative luminance and
// contrast ratio as the web's accessibility guidelines define them, and the
// contrast of the text in a composed picture against what lies around it.
#pragma once

#include <windows.h>

#include "glasstest.h"

namespace glasstest {

// Of an opaque 0xAARRGGBB colour (sRGB), 0 to 1.
double RelativeLuminance(UINT32 argb);
// (lighter + 0.05) / (darker + 0.05): 1 to 21.
double ContrastRatio(double luminanceA, double luminanceB);

struct TextContrast {
    double ratio;          // 0 when the area holds no text
    double textLuminance;  // the median of the text's pixels
    double backLuminance;  // the median of the pixels around them
    size_t textPixels;
};

// The text in area (client coordinates of both pictures): its pixels are
// those painted with alpha 240 or more in captured (the cores of the
// glyphs; a glow never reaches that alpha), its background the composed
// pixels two or three pixels away from them that are not text themselves:
// the material, and the glow where there is one. Where such pixels cover
// most of the area the text lies on an opaque part (a push button's face):
// the part is then the area's median, the text the pixels farthest from it
// (at least four fifths of the largest difference).
TextContrast MeasureTextContrast(const Pixels &composed, const Pixels &captured, const RECT &area);

}  // namespace glasstest
