#include "FilledCurveLayers.h"

#include "PhysicalPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A line of width w along a slope s spans w * sqrt(1 + s^2) vertically. Steeper than this the
// band stops widening: at a spectrum's cliffs it would otherwise bulge around the corners.
constexpr float steepestStretch = 8.0f;

// How far vertex i lies from the middle of the line, vertically, for a line `width` wide.
float halfThicknessAt (const std::vector<juce::Point<float>>& points, size_t i, float width)
{
    const auto& before = points[i == 0 ? 0 : i - 1];
    const auto& after = points[std::min (i + 1, points.size() - 1)];
    const float run = after.x - before.x;
    const float slope = run > 0.0f ? (after.y - before.y) / run : 0.0f;
    return 0.5f * width * std::min (std::sqrt (1.0f + slope * slope), steepestStretch);
}

void halfThickness (const std::vector<juce::Point<float>>& points, float width, std::vector<float>& half)
{
    half.resize (points.size());
    for (size_t i = 0; i < points.size(); ++i)
        half[i] = halfThicknessAt (points, i, width);
}

// A point of the curve with the line's half thickness there.
struct CurvePoint
{
    float x, y, half;
};

CurvePoint between (CurvePoint a, CurvePoint b)
{
    return { 0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.half + b.half) };
}

// The smooth curve through the vertices: a quadratic through each vertex from halfway to the
// one before to halfway to the one after, the first from the first vertex itself and a straight
// piece to the last. Walked left to right, it tells its height and thickness at any x.
class SmoothCurve
{
public:
    SmoothCurve (const std::vector<juce::Point<float>>& v, const std::vector<float>& h) : points (v), half (h)
    {
        startPiece (1);
    }

    // At x, which never decreases from one call to the next.
    CurvePoint at (float x)
    {
        while (x > end.x && piece < last())
            startPiece (piece + 1);
        const float a = start.x - 2.0f * control.x + end.x, b = 2.0f * (control.x - start.x), c = start.x - x;
        const float root = b + std::sqrt (std::max (0.0f, b * b - 4.0f * a * c));
        const float t = root > 0.0f ? std::clamp (-2.0f * c / root, 0.0f, 1.0f) : 0.0f;
        const float w0 = (1.0f - t) * (1.0f - t), w1 = 2.0f * t * (1.0f - t), w2 = t * t;
        return { x, w0 * start.y + w1 * control.y + w2 * end.y, w0 * start.half + w1 * control.half + w2 * end.half };
    }

private:
    int last() const { return (int) points.size() - 1; }
    CurvePoint vertex (int i) const { return { points[(size_t) i].x, points[(size_t) i].y, half[(size_t) i] }; }

    // Piece i < last is vertex i's quadratic; piece `last` is the straight end.
    void startPiece (int i)
    {
        piece = i;
        if (i < last())
        {
            start = i == 1 ? vertex (0) : between (vertex (i - 1), vertex (i));
            control = vertex (i);
            end = between (vertex (i), vertex (i + 1));
        }
        else
        {
            start = last() >= 2 ? between (vertex (last() - 1), vertex (last())) : vertex (0);
            end = vertex (last());
            control = between (start, end);
        }
    }

    const std::vector<juce::Point<float>>& points;
    const std::vector<float>& half;
    int piece = 1;
    CurvePoint start {}, control {}, end {};
};

// How much of pixel row `row` lies below an edge running straight across the pixel's column
// from height `left` to height `right`: the area, exactly, so the edge is antialiased as the
// renderer would.
float shareBelow (float left, float right, int row)
{
    const auto integral = [] (float v) { return v <= 0.0f ? 0.0f : v < 1.0f ? 0.5f * v * v : v - 0.5f; };
    const float a = (float) row + 1.0f - left, b = (float) row + 1.0f - right;
    if (std::abs (b - a) < 1.0e-4f)
        return std::clamp (0.5f * (a + b), 0.0f, 1.0f);
    return (integral (b) - integral (a)) / (b - a);
}
} // namespace

// Each vertex's stretch of curve runs from halfway to the vertex before to halfway to the one
// after, inside the heights of those three; its line's thickness comes from the slopes to them.
// So a strip of vertices is drawn from the vertices two beyond it either side, and differs
// between two curves only if one of those does; one more either side covers a screen pixel
// that straddles two strips.
void FilledCurveLayers::forEachChangedStrip (const std::vector<juce::Point<float>>& shown, const std::vector<juce::Point<float>>& next,
                                             float lineWidth, juce::Rectangle<float> plot,
                                             const std::function<void (juce::Rectangle<int>)>& changed)
{
    const auto area = plot.expanded (1.0f);
    if (shown.size() != next.size() || shown.size() < 2)
    {
        changed (area.getSmallestIntegerContainer());
        return;
    }
    // Strips this many vertices wide follow the curve's height closely; neighbours are then
    // joined while that adds little area, since every separate area costs the renderer its
    // own pass over the rows it spans.
    constexpr int stripVertices = 12;
    constexpr float joinedAreaAllowance = 1.25f;
    const int count = (int) shown.size();
    // How far the line reaches above and below a vertex of either curve, with a pixel of
    // antialiasing.
    const auto reachAt = [&] (int i)
    {
        return std::max (halfThicknessAt (shown, (size_t) i, lineWidth), halfThicknessAt (next, (size_t) i, lineWidth)) + 2.0f;
    };
    juce::Rectangle<int> pending;
    int pendingArea = 0;
    const auto areaOf = [] (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };
    for (int first = 0; first < count; first += stripVertices)
    {
        const int last = std::min (first + stripVertices, count) - 1;
        bool moved = false;
        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
        for (int i = std::max (0, first - 3); i <= std::min (count - 1, last + 3); ++i)
        {
            const float a = shown[(size_t) i].y, b = next[(size_t) i].y;
            const float reach = reachAt (i);
            moved = moved || a != b;
            top = std::min (top, std::min (a, b) - reach);
            bottom = std::max (bottom, std::max (a, b) + reach);
        }
        if (! moved)
            continue;
        const float left = first == 0 ? area.getX() : 0.5f * (next[(size_t) first - 1].x + next[(size_t) first].x);
        const float right = last == count - 1 ? area.getRight() : 0.5f * (next[(size_t) last].x + next[(size_t) last + 1].x);
        const auto strip = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                               .getIntersection (area)
                               .getSmallestIntegerContainer();
        if (strip.isEmpty())
            continue;
        const auto joined = pending.getUnion (strip);
        if (! pending.isEmpty() && pending.getRight() >= strip.getX()
            && (float) areaOf (joined) <= joinedAreaAllowance * (float) (pendingArea + areaOf (strip)))
        {
            pending = joined;
            pendingArea += areaOf (strip);
            continue;
        }
        if (! pending.isEmpty())
            changed (pending);
        pending = strip;
        pendingArea = areaOf (strip);
    }
    if (! pending.isEmpty())
        changed (pending);
}

void FilledCurveLayers::draw (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<float> plot,
                              const std::vector<juce::Point<float>>& points, Tints tints, const Painter& paintBackdrop,
                              const Painter& paintOverlay)
{
    if (bounds.isEmpty())
        return;
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! backdrop.isValid() || physical != scale || bounds != drawnBounds)
    {
        makeBackdrop (bounds, physical, paintBackdrop);
        layersValid = false;
    }
    if (! layersValid || tints.fill != drawnTints.fill || tints.line != drawnTints.line || plot != drawnPlot)
    {
        makeLayers (bounds, tints, paintOverlay);
        startFrame (bounds, plot);
    }

    findEdges (points, tints.lineWidth, bounds);
    mixColumns();

    // Images are drawn at the opacity of the context's colour, which a view inherits from
    // whatever its parent painted last: the frame is copied whole.
    g.setOpacity (1.0f);
    PhysicalPicture::draw (g, frame, bounds);
}

void FilledCurveLayers::makeBackdrop (juce::Rectangle<int> bounds, float physical, const Painter& paint)
{
    backdrop = PhysicalPicture::make (juce::Image::RGB, bounds, physical);
    PhysicalPicture::paint (backdrop, bounds, paint);
    scale = physical;
    drawnBounds = bounds;
}

// The overlay is painted once, then laid over each version of the backdrop.
void FilledCurveLayers::makeLayers (juce::Rectangle<int> bounds, Tints tints, const Painter& paintOverlay)
{
    auto overlay = PhysicalPicture::make (juce::Image::ARGB, bounds, scale);
    PhysicalPicture::paint (overlay, bounds, paintOverlay);
    for (auto layer : { plain, line, fill })
    {
        auto& image = layers[(size_t) layer];
        if (! image.isValid() || image.getBounds() != backdrop.getBounds())
            image = PhysicalPicture::make (juce::Image::RGB, bounds, scale);
        juce::Graphics g (image);
        g.drawImageAt (backdrop, 0, 0);
        if (layer != plain)
            g.fillAll (layer == line ? tints.line : tints.fill);
        g.drawImageAt (overlay, 0, 0);
    }
    drawnTints = tints;
    layersValid = true;
}

// A new frame is the plain version, as if the curve lay along the plot's bottom: the first
// mix then draws everything under the real one.
void FilledCurveLayers::startFrame (juce::Rectangle<int> bounds, juce::Rectangle<float> plot)
{
    frame = layers[plain].createCopy();
    const float sx = (float) frame.getWidth() / (float) bounds.getWidth();
    const float sy = (float) frame.getHeight() / (float) bounds.getHeight();
    const auto column = [&] (float x) { return std::clamp (juce::roundToInt ((x - (float) bounds.getX()) * sx), 0, frame.getWidth()); };
    const auto row = [&] (float y) { return std::clamp (juce::roundToInt ((y - (float) bounds.getY()) * sy), 0, frame.getHeight()); };
    plotPixels = { column (plot.getX()), column (plot.getRight()), row (plot.getY()), row (plot.getBottom()) };
    const auto boundaries = (size_t) (plotPixels.right - plotPixels.left + 1);
    shownTop.assign (boundaries, (float) plotPixels.bottom);
    shownBottom.assign (boundaries, (float) plotPixels.bottom);
    nextTop.resize (boundaries);
    nextBottom.resize (boundaries);
    drawnPlot = plot;
}

// The line's edges at every pixel column's boundary, in picture rows, kept inside the plot.
// Without a curve there is nothing over the plain version.
void FilledCurveLayers::findEdges (const std::vector<juce::Point<float>>& points, float lineWidth, juce::Rectangle<int> bounds)
{
    const auto top = (float) plotPixels.top, bottom = (float) plotPixels.bottom;
    if (points.size() < 2)
    {
        std::fill (nextTop.begin(), nextTop.end(), bottom);
        std::fill (nextBottom.begin(), nextBottom.end(), bottom);
        return;
    }
    halfThickness (points, lineWidth, half);
    SmoothCurve curve (points, half);
    const float sx = (float) frame.getWidth() / (float) bounds.getWidth();
    const float sy = (float) frame.getHeight() / (float) bounds.getHeight();
    for (size_t b = 0; b < nextTop.size(); ++b)
    {
        const auto p = curve.at ((float) bounds.getX() + (float) (plotPixels.left + (int) b) / sx);
        const float y = (p.y - (float) bounds.getY()) * sy, h = p.half * sy;
        nextTop[b] = std::clamp (y - h, top, bottom);
        nextBottom[b] = std::clamp (y + h, top, bottom);
    }
}

// Each column whose edges moved is mixed again between the highest and the lowest of its old
// and new edges: above them it stays plain, below them it stays filled.
void FilledCurveLayers::mixColumns()
{
    const juce::Image::BitmapData out (frame, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData fromPlain (layers[plain], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData fromLine (layers[line], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData fromFill (layers[fill], juce::Image::BitmapData::readOnly);
    const int bytes = out.pixelStride;
    for (int x = plotPixels.left; x < plotPixels.right; ++x)
    {
        const auto b = (size_t) (x - plotPixels.left);
        const float topL = nextTop[b], topR = nextTop[b + 1], bottomL = nextBottom[b], bottomR = nextBottom[b + 1];
        if (topL == shownTop[b] && topR == shownTop[b + 1] && bottomL == shownBottom[b] && bottomR == shownBottom[b + 1])
            continue;
        const int from = std::max (plotPixels.top, (int) std::floor (std::min ({ topL, topR, shownTop[b], shownTop[b + 1] })));
        const int to = std::min (plotPixels.bottom, (int) std::ceil (std::max ({ bottomL, bottomR, shownBottom[b], shownBottom[b + 1] })));
        // Only rows an edge crosses are mixed; the rest lie wholly above the line, on it or
        // under it, and are copied.
        const int topFrom = (int) std::floor (std::min (topL, topR)), topTo = (int) std::ceil (std::max (topL, topR));
        const int bottomFrom = (int) std::floor (std::min (bottomL, bottomR)), bottomTo = (int) std::ceil (std::max (bottomL, bottomR));
        auto* pixel = out.getPixelPointer (x, from);
        const auto* p = fromPlain.getPixelPointer (x, from);
        const auto* l = fromLine.getPixelPointer (x, from);
        const auto* f = fromFill.getPixelPointer (x, from);
        for (int y = from; y < to; ++y, pixel += out.lineStride, p += fromPlain.lineStride, l += fromLine.lineStride, f += fromFill.lineStride)
        {
            const auto* whole = y < topFrom ? p : y >= bottomTo ? f : y >= topTo && y < bottomFrom ? l : nullptr;
            if (whole != nullptr)
            {
                // A pixel is three or four bytes: a call to copy them would cost more than the copy.
                for (int i = 0; i < bytes; ++i)
                    pixel[i] = whole[i];
                continue;
            }
            const float belowTop = shareBelow (topL, topR, y), belowBottom = shareBelow (bottomL, bottomR, y);
            const float wPlain = 1.0f - belowTop, wLine = belowTop - belowBottom, wFill = belowBottom;
            for (int i = 0; i < bytes; ++i)
                pixel[i] = (juce::uint8) (wPlain * (float) p[i] + wLine * (float) l[i] + wFill * (float) f[i] + 0.5f);
        }
    }
    std::swap (shownTop, nextTop);
    std::swap (shownBottom, nextBottom);
}
