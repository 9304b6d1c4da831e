/*
 * Measures how legible text is in a composed picture. MeasureTextContrast uses the alpha of the
 * captured picture to sort an area's pixels into text and surroundings, turns the composed colours
 * of both groups into luminances and compares the two medians. Nothing is kept between calls.
 */
#include "contrast.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace glasstest {

namespace {

// Undoes the sRGB curve for one channel of 0 to 255. Channel 10 (0.0392) still takes the straight
// part near black, 11 (0.0431) the power.
double Linear(UINT32 channel)
{
    double v = channel / 255.0;
    return v <= 0.03928 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
}

// Works on its own copy because nth_element reorders it. An even count gives the upper middle
// value: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(middle), values.end());
    return values[middle];
}

}  // namespace

double RelativeLuminance(UINT32 argb)
{
    return 0.2126 * Linear((argb >> 16) & 0xFF) + 0.7152 * Linear((argb >> 8) & 0xFF) + 0.0722 * Linear(argb & 0xFF);
}

double ContrastRatio(double a, double b)
{
    double lighter = a > b ? a : b;
    double darker = a > b ? b : a;
    return (lighter + 0.05) / (darker + 0.05);
}

TextContrast MeasureTextContrast(const Pixels &composed, const Pixels &captured, const RECT &area)
{
    TextContrast result = {0, 0, 0, 0};
    if (composed.width != captured.width || composed.height != captured.height)
        return result;
    // Clipping to the picture keeps the pixel lookups below in range.
    int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    int right = std::min(composed.width, int(area.right)), bottom = std::min(composed.height, int(area.bottom));
    if (left >= right || top >= bottom)
        return result;
    int w = right - left, h = bottom - top;
    auto isText = [&](int x, int y) { return captured.Alpha(x, y) >= 240; };
    // Distance (in the maximum norm, capped at 4) of each pixel to text.
    std::vector<int> distance(size_t(w) * size_t(h), 4);
    std::vector<double> text, back;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (isText(x, y)) {
                text.push_back(RelativeLuminance(composed.At(x, y)));
                // A text pixel gives itself 0 and its neighbours up to 3, so a slot left at 4
                // means farther away than that.
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < left || nx >= right || ny < top || ny >= bottom)
                            continue;
                        int d = std::max(abs(dx), abs(dy));
                        int &slot = distance[size_t(ny - top) * size_t(w) + size_t(nx - left)];
                        if (d < slot)
                            slot = d;
                    }
            }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            int d = distance[size_t(y - top) * size_t(w) + size_t(x - left)];
            // Distance 1 is left out, where glyph edges blend into the background.
            if (d >= 2 && d <= 3 && !isText(x, y))
                back.push_back(RelativeLuminance(composed.At(x, y)));
        }
    // In an area of 100 pixels, 51 text pixels take this branch and 50 do not.
    if (text.size() * 2 > size_t(w) * size_t(h)) {
        // Text on an opaque part of its own (a push button's face, a tab):
        // the part is what most pixels show, the text what differs most.
        std::vector<double> all;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                all.push_back(RelativeLuminance(composed.At(x, y)));
        double face = Median(all);
        double farthest = 0;
        for (double l : all)
            farthest = std::max(farthest, fabs(l - face));
        text.clear();
        // With a face of 0.9 and a largest difference of 0.8, pixels at least 0.64 away count as
        // text. A uniform area has none.
        for (double l : all)
            if (farthest > 0 && fabs(l - face) >= farthest * 0.8)
                text.push_back(l);
        back.assign(1, face);
    }
    // Set before the return below, so text without surroundings still reports its pixel count,
    // with ratio 0.
    result.textPixels = text.size();
    if (text.empty() || back.empty())
        return result;
    result.textLuminance = Median(text);
    result.backLuminance = Median(back);
    result.ratio = ContrastRatio(result.textLuminance, result.backLuminance);
    return result;
}

}  // namespace glasstest
