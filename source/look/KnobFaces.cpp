#include "KnobFaces.h"

#include "PhysicalPicture.h"

#include <algorithm>
#include <cmath>

namespace
{
// A window has a handful of knob sizes; a screen-scale change makes a new set.
constexpr size_t maxFaces = 16;
// The shadow reaches 6 units past the body and hangs 3 below it; one more for its soft edge.
constexpr float shadowReach = 10.0f;

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}

// The body: a soft shadow built from overlapping circles, then the lit-from-top-left dome.
// The opaque body covers most of each shadow circle, so only the part that shows is filled.
void drawBody (juce::Graphics& g, juce::Point<float> centre, float bodyRadius)
{
    const auto body = circle (centre, bodyRadius);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 26));
    for (int n = 4; n >= 1; --n)
    {
        juce::Path showing;
        showing.addEllipse (circle (centre.translated (0.0f, 3.0f), bodyRadius + 1.5f * (float) n));
        showing.addEllipse (body);
        showing.setUsingNonZeroWinding (false);
        g.fillPath (showing);
    }

    g.setGradientFill ({ juce::Colour (0xFF3B3E44), body.getTopLeft(), juce::Colour (0xFF121316), body.getBottomRight(), false });
    g.fillEllipse (body);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
    g.drawEllipse (body, 1.0f);
}

void drawCap (juce::Graphics& g, juce::Point<float> centre, float bodyRadius)
{
    const auto cap = circle (centre, bodyRadius).reduced (0.3f * bodyRadius);
    g.setGradientFill ({ juce::Colour (0xFF2C2F34), cap.getTopLeft(), juce::Colour (0xFF0D0E10), cap.getBottomRight(), false });
    g.fillEllipse (cap);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
    g.drawEllipse (cap.reduced (0.5f), 1.0f);
}
} // namespace

void KnobFaces::draw (juce::Graphics& g, juce::Point<float> centre, float bodyRadius)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<float> pixel { std::floor (centre.x), std::floor (centre.y) };
    const auto withinPixel = centre - pixel;
    auto face = std::find_if (faces.begin(), faces.end(), [&] (const Face& f)
                              { return f.bodyRadius == bodyRadius && f.withinPixel == withinPixel && f.scale == scale; });
    if (face == faces.end())
    {
        if (faces.size() >= maxFaces)
            faces.clear();
        Face made { bodyRadius, withinPixel, scale, circle (withinPixel, bodyRadius + shadowReach).getSmallestIntegerContainer(), {} };
        made.image = PhysicalPicture::make (juce::Image::ARGB, made.area, scale);
        PhysicalPicture::paint (made.image, made.area, [&] (juce::Graphics& layer)
        {
            drawBody (layer, withinPixel, bodyRadius);
            drawCap (layer, withinPixel, bodyRadius);
        });
        faces.push_back (std::move (made));
        face = faces.end() - 1;
    }
    g.setOpacity (1.0f);  // an image is drawn at the current colour's opacity
    PhysicalPicture::draw (g, face->image, face->area + pixel.toInt());
}
