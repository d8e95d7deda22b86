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

// How far each vertex lies from the middle of the line, vertically, for a line `width` wide.
std::vector<float> halfThickness (const std::vector<juce::Point<float>>& points, float width)
{
    std::vector<float> half (points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& before = points[i == 0 ? 0 : i - 1];
        const auto& after = points[std::min (i + 1, points.size() - 1)];
        const float run = after.x - before.x;
        const float slope = run > 0.0f ? (after.y - before.y) / run : 0.0f;
        half[i] = 0.5f * width * std::min (std::sqrt (1.0f + slope * slope), steepestStretch);
    }
    return half;
}

// The smooth curve through the vertices (a quadratic through each, meeting its neighbours
// halfway), every vertex moved down by `shift` times its `offset`; added forwards or backwards.
void addCurve (juce::Path& path, const std::vector<juce::Point<float>>& points, const std::vector<float>& offset, float shift,
               bool forwards, bool startNew)
{
    const auto at = [&] (size_t i) { return points[i].translated (0.0f, shift * offset[i]); };
    const auto mid = [&] (size_t i) { return (at (i) + at (i + 1)) * 0.5f; };
    const size_t last = points.size() - 1;
    if (forwards)
    {
        startNew ? path.startNewSubPath (at (0)) : path.lineTo (at (0));
        for (size_t i = 1; i < last; ++i)
            path.quadraticTo (at (i), mid (i));
        path.lineTo (at (last));
    }
    else
    {
        startNew ? path.startNewSubPath (at (last)) : path.lineTo (at (last));
        if (last >= 2)
            path.lineTo (mid (last - 1));
        for (size_t i = last - 1; i >= 1; --i)
            path.quadraticTo (at (i), i == 1 ? at (0) : mid (i - 1));
        if (last < 2)
            path.lineTo (at (0));
    }
}
} // namespace

// Each vertex's stretch of curve runs from halfway to the vertex before to halfway to the one
// after, inside the heights of those three; its line's thickness comes from the slopes to them.
// So a strip of vertices is drawn from the vertices two beyond it either side, and differs
// between two curves only if one of those does.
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
    // Strips this many vertices wide: narrow enough to follow the curve's height, wide enough
    // that a frame asks the window system for a few dozen areas, not hundreds.
    constexpr int stripVertices = 24;
    // The thickest the line gets, and a pixel of antialiasing either side.
    const float reach = 0.5f * lineWidth * steepestStretch + 2.0f;
    const int count = (int) shown.size();
    for (int first = 0; first < count; first += stripVertices)
    {
        const int last = std::min (first + stripVertices, count) - 1;
        bool moved = false;
        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
        for (int i = std::max (0, first - 2); i <= std::min (count - 1, last + 2); ++i)
        {
            const float a = shown[(size_t) i].y, b = next[(size_t) i].y;
            moved = moved || a != b;
            top = std::min ({ top, a, b });
            bottom = std::max ({ bottom, a, b });
        }
        if (! moved)
            continue;
        const float left = first == 0 ? area.getX() : 0.5f * (next[(size_t) first - 1].x + next[(size_t) first].x);
        const float right = last == count - 1 ? area.getRight() : 0.5f * (next[(size_t) last].x + next[(size_t) last + 1].x);
        const auto strip = juce::Rectangle<float>::leftTopRightBottom (left, top - reach, right, bottom + reach).getIntersection (area);
        if (! strip.isEmpty())
            changed (strip.getSmallestIntegerContainer());
    }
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
    if (! layersValid || tints.fill != drawnTints.fill || tints.line != drawnTints.line)
        makeLayers (bounds, tints, paintOverlay);

    // The plain version covers every pixel first, so the edges of the two copies over it blend
    // into finished pixels and never into the window's cleared background.
    copyLayer (g, plain, bounds);
    if (points.size() < 2)
        return;

    const auto half = halfThickness (points, tints.lineWidth);
    juce::Path band;
    addCurve (band, points, half, -1.0f, true, true);
    addCurve (band, points, half, 1.0f, false, false);
    band.closeSubPath();
    copyLayerInside (g, line, bounds, plot, band);

    juce::Path under;
    addCurve (under, points, half, 1.0f, true, true);
    under.lineTo (plot.getRight(), plot.getBottom());
    under.lineTo (plot.getX(), plot.getBottom());
    under.closeSubPath();
    copyLayerInside (g, fill, bounds, plot, under);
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

// Images are drawn at the opacity of the context's colour, which a view inherits from whatever
// its parent painted last: the copies are made whole.
void FilledCurveLayers::copyLayer (juce::Graphics& g, Layer layer, juce::Rectangle<int> bounds) const
{
    g.setOpacity (1.0f);
    PhysicalPicture::draw (g, layers[(size_t) layer], bounds);
}

void FilledCurveLayers::copyLayerInside (juce::Graphics& g, Layer layer, juce::Rectangle<int> bounds, juce::Rectangle<float> plot,
                                         const juce::Path& area) const
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.getSmallestIntegerContainer());
    g.reduceClipRegion (area);
    copyLayer (g, layer, bounds);
}
