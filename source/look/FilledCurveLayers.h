#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// A view whose only moving part is a filled curve drawn with a line along its top (a live
// spectrum), between a backdrop that never moves (panel, grid, labels) and an overlay that moves
// only when the user edits (curves, handles, captions). Blending the fill and the line over the
// backdrop and the overlay over both costs more, 30 times a second, than everything else in
// such a view; so the backdrop is kept at the screen's own resolution in three versions, plain,
// tinted by the line and tinted by the fill, each with the overlay drawn over it, and a frame is
// three copies: the plain version over the whole view, the line's version in a band along the
// curve, the fill's version under it. The overlay stays over the curve and nothing is blended.
class FilledCurveLayers
{
public:
    struct Tints
    {
        juce::Colour fill, line;
        float lineWidth = 1.0f;
    };
    using Painter = std::function<void (juce::Graphics&)>;

    // Draws the view over `bounds` with the curve through `points` (each point a vertex of a
    // smooth curve, in the view's coordinates, left to right), filled down to the bottom of
    // `plot` and clipped to it. Painters draw in the view's coordinates; each is called only
    // when its picture is missing at this size and scale.
    void draw (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<float> plot, const std::vector<juce::Point<float>>& points,
               Tints tints, const Painter& paintBackdrop, const Painter& paintOverlay);

    // The overlay has changed: the three versions are made again at the next draw.
    void invalidateOverlay() { layersValid = false; }

    // Where the view changes when its curve moves from `shown` to `next` (both as draw() takes
    // them, with a line `lineWidth` wide): narrow strips of `plot`, each spanning only the
    // heights either curve reaches in it, and none where the curve stayed put. Everything
    // outside them is drawn the same for both curves, so a frame need repaint only these.
    // Curves of different lengths change the whole plot.
    static void forEachChangedStrip (const std::vector<juce::Point<float>>& shown, const std::vector<juce::Point<float>>& next,
                                     float lineWidth, juce::Rectangle<float> plot,
                                     const std::function<void (juce::Rectangle<int>)>& changed);

private:
    enum Layer { plain, line, fill };

    void makeBackdrop (juce::Rectangle<int> bounds, float physical, const Painter& paint);
    void makeLayers (juce::Rectangle<int> bounds, Tints tints, const Painter& paintOverlay);
    void copyLayer (juce::Graphics& g, Layer layer, juce::Rectangle<int> bounds) const;
    void copyLayerInside (juce::Graphics& g, Layer layer, juce::Rectangle<int> bounds, juce::Rectangle<float> plot,
                          const juce::Path& area) const;

    juce::Image backdrop;
    std::array<juce::Image, 3> layers;
    bool layersValid = false;
    float scale = 0.0f;
    juce::Rectangle<int> drawnBounds;
    Tints drawnTints;
};
