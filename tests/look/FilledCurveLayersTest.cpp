#include "look/FilledCurveLayers.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
