#include "FilledCurveLayers.h"

#include "PhysicalPicture.h"

#include <algorithm>
#include <cmath>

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
