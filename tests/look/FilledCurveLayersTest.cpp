#include "look/FilledCurveLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
const juce::Colour backdrop (0xff202020), fillTint (0x40ffffff), lineTint (0xc0ff0000), overlayColour (0xff0000ff);

// The renderer's blend and Colour's differ in their last bit.
::testing::AssertionResult sameColour (juce::Colour a, juce::Colour b)
{
    const auto close = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= 2; };
    if (close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue())
        && a.getAlpha() == b.getAlpha())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toDisplayString (true) << " is not " << b.toDisplayString (true);
}

// A 100 x 60 view: a plot of 80 x 40 at (10, 10), a flat curve across it at y = 30, and an
// overlay square at (40..50, 35..45), under the curve.
juce::Image drawView (FilledCurveLayers& layers, float scale, juce::Colour inherited)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (100 * scale), juce::roundToInt (60 * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // A parent's last colour is what a child's paint starts with.
    g.setColour (inherited);
    std::vector<juce::Point<float>> curve;
    for (float x = 10.0f; x <= 90.0f; x += 2.0f)
        curve.push_back ({ x, 30.0f });
    layers.draw (g, { 0, 0, 100, 60 }, { 10.0f, 10.0f, 80.0f, 40.0f }, curve, { fillTint, lineTint, 2.0f },
                 [] (juce::Graphics& back) { back.fillAll (backdrop); },
                 [] (juce::Graphics& over) { over.setColour (overlayColour); over.fillRect (40, 35, 10, 10); });
    return image;
}
} // namespace

// Every pixel is the backdrop, the backdrop under the line's or the fill's tint, or the overlay
// over all of them, at full opacity whatever colour the parent left behind, and at twice the
// coordinates when drawn at twice the size.
TEST (FilledCurveLayers, CopiesEachVersionWhereItBelongsWithTheOverlayOnTop)
{
    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        FilledCurveLayers layers;
        const auto image = drawView (layers, scale, juce::Colours::white.withAlpha (0.2f));
        const auto at = [&] (int x, int y) { return image.getPixelAt ((int) (x * scale) + 1, (int) (y * scale) + 1); };

        EXPECT_TRUE (sameColour (at (20, 20), backdrop));                          // above the curve
        EXPECT_TRUE (sameColour (at (5, 45), backdrop));                           // left of the plot
        EXPECT_TRUE (sameColour (at (20, 29), backdrop.overlaidWith (lineTint)));  // on the line
        EXPECT_TRUE (sameColour (at (20, 40), backdrop.overlaidWith (fillTint)));  // under it
        EXPECT_TRUE (sameColour (at (44, 40), overlayColour));                     // the overlay, under the curve
    }
}

// A changed overlay shows once invalidated, and only then: the versions are kept between frames.
TEST (FilledCurveLayers, MakesTheVersionsAgainOnlyWhenTheOverlayChanges)
{
    FilledCurveLayers layers;
    drawView (layers, 1.0f, juce::Colours::black);
    int overlayPaints = 0;
    const auto frame = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        layers.draw (g, { 0, 0, 100, 60 }, { 10.0f, 10.0f, 80.0f, 40.0f }, { { 10.0f, 30.0f }, { 90.0f, 30.0f } },
                     { fillTint, lineTint, 2.0f }, [] (juce::Graphics& back) { back.fillAll (backdrop); },
                     [&] (juce::Graphics&) { ++overlayPaints; });
    };
    frame();
    frame();
    EXPECT_EQ (overlayPaints, 0);
    layers.invalidateOverlay();
    frame();
    frame();
    EXPECT_EQ (overlayPaints, 1);
}

namespace
{
// A plot as wide as a spectrum's, with a vertex every two pixels.
const juce::Rectangle<int> viewBounds { 0, 0, 400, 60 };
const juce::Rectangle<float> plotArea { 10.0f, 10.0f, 380.0f, 40.0f };

// A slow wave across the plot, changed as `shape` says at each x.
std::vector<juce::Point<float>> wave (const std::function<float (float)>& shape)
{
    std::vector<juce::Point<float>> curve;
    for (float x = plotArea.getX(); x <= plotArea.getRight(); x += 2.0f)
        curve.push_back ({ x, juce::jlimit (10.0f, 50.0f, 30.0f + 6.0f * std::sin (0.1f * x) + shape (x)) });
    return curve;
}

void drawCurve (FilledCurveLayers& layers, juce::Graphics& g, const std::vector<juce::Point<float>>& curve)
{
    layers.draw (g, viewBounds, plotArea, curve, { fillTint, lineTint, 1.0f }, [] (juce::Graphics& back) { back.fillAll (backdrop); },
                 [] (juce::Graphics&) {});
}
} // namespace

// A frame that repaints only the strips the curve moved in, as the window system would (each
// strip rounded to the screen's pixels), shows exactly what a whole new drawing of the curve
// shows, at every size; a bump moves only a small part of the plot.
TEST (FilledCurveLayers, RepaintingTheChangedStripsShowsTheNewCurveExactly)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> change;
        float mostOfThePlot;  // the share of the plot the strips may cover
    };
    const Case cases[] = {
        { "a bump", [] (float x) { return x > 200.0f && x < 208.0f ? -9.0f : 0.0f; }, 0.2f },
        { "all lower", [] (float) { return 7.0f; }, 1.1f },
        { "a cliff", [] (float x) { return x < 300.0f ? 0.0f : 18.0f; }, 0.5f },
        { "unchanged", [] (float) { return 0.0f; }, 0.0f },
    };
    const auto before = wave ([] (float) { return 0.0f; });
    for (float scale : { 1.0f, 1.25f, 2.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << scale);
            const auto after = wave (c.change);
            const juce::Rectangle<int> size (juce::roundToInt ((float) viewBounds.getWidth() * scale),
                                             juce::roundToInt ((float) viewBounds.getHeight() * scale));
            FilledCurveLayers moving, fresh;
            juce::Image shown (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
            juce::Image expected = shown.createCopy();
            {
                juce::Graphics g (shown);
                g.addTransform (juce::AffineTransform::scale (scale));
                drawCurve (moving, g, before);
            }
            juce::RectangleList<int> changed;
            float area = 0.0f;
            FilledCurveLayers::forEachChangedStrip (before, after, 1.0f, plotArea, [&] (juce::Rectangle<int> strip) {
                changed.add (strip * scale);
                area += (float) (strip.getWidth() * strip.getHeight());
            });
            EXPECT_LE (area, c.mostOfThePlot * plotArea.getWidth() * plotArea.getHeight());
            {
                juce::Graphics g (shown);
                g.reduceClipRegion (changed);
                g.addTransform (juce::AffineTransform::scale (scale));
                drawCurve (moving, g, after);
            }
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                drawCurve (fresh, g, after);
            }
            int differing = 0;
            for (int y = 0; y < size.getHeight(); ++y)
                for (int x = 0; x < size.getWidth(); ++x)
                    differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y);
            EXPECT_EQ (differing, 0);
        }
}

// Down a cliff the line stays unbroken: every pixel column across the drop is at least half
// the line's colour somewhere, and the fill lies under it.
TEST (FilledCurveLayers, ACliffIsAnUnbrokenLine)
{
    const auto cliff = wave ([] (float x) { return x < 200.0f ? -12.0f : 6.0f; });
    FilledCurveLayers layers;
    juce::Image image (juce::Image::ARGB, viewBounds.getWidth(), viewBounds.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawCurve (layers, g, cliff);
    }
    const int halfway = (backdrop.getRed() + backdrop.overlaidWith (lineTint).getRed()) / 2;
    for (int x = 196; x <= 203; ++x)
    {
        int reddest = 0;
        for (int y = 10; y < 50; ++y)
            reddest = std::max (reddest, (int) image.getPixelAt (x, y).getRed());
        EXPECT_GE (reddest, halfway) << "column " << x;
        EXPECT_TRUE (sameColour (image.getPixelAt (x, 49), backdrop.overlaidWith (fillTint))) << "column " << x;
    }
}
