#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// A view whose only moving part is a filled curve drawn with a line along its top (a live
// spectrum), between a backdrop that never moves (panel, grid, labels) and an overlay that moves
// only when the user edits (curves, handles, captions). Blending the fill and the line over the
// backdrop and the overlay over both costs more, 30 times a second, than everything else in
// such a view, and so does rasterising the curve as a path; so the backdrop is kept at the
// screen's own resolution in three versions, plain, tinted by the line and tinted by the fill,
// each with the overlay drawn over it. A frame is a picture of its own, mixed from the three
// pixel column by pixel column, by how much of each pixel lies above the line, on it and under
// it, and only in the rows where the curve moved; it is then copied whole. The overlay stays
// over the curve and nothing is blended by the renderer.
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
    // The plot's pixels in the pictures: columns [left, right), rows [top, bottom).
    struct PixelArea
    {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    void makeBackdrop (juce::Rectangle<int> bounds, float physical, const Painter& paint);
    void makeLayers (juce::Rectangle<int> bounds, Tints tints, const Painter& paintOverlay);
    void startFrame (juce::Rectangle<int> bounds, juce::Rectangle<float> plot);
    void findEdges (const std::vector<juce::Point<float>>& points, float lineWidth, juce::Rectangle<int> bounds);
    void mixColumns();

    juce::Image backdrop;
    std::array<juce::Image, 3> layers;
    bool layersValid = false;
    // The frame as last mixed, with the heights, in picture rows, of the line's upper and lower
    // edge at each pixel column's boundary as it was mixed; and the next frame's edges.
    juce::Image frame;
    PixelArea plotPixels;
    std::vector<float> shownTop, shownBottom, nextTop, nextBottom;
    float scale = 0.0f;
    juce::Rectangle<int> drawnBounds;
    juce::Rectangle<float> drawnPlot;
    Tints drawnTints;
    std::vector<float> half;  // the line's half thickness at each vertex
};
