/*
 * Paints a switch as a bevelled square with a light inside it and a label to its right. Sizes
 * follow from the button's height, the colour from the look in force, and the toggle state picks
 * the lit or the dark light. Nothing here changes the state.
 */
#include "Lamp.h"

#include "JuceCompat.h"
#include "MirvaneLook.h"

namespace
{
constexpr float disabledLampOpacity = 0.4f;

void drawLitLight (juce::Graphics& g, juce::Rectangle<float> inner, juce::Colour accent, float opacity)
{
    // Three faint layers reach 4.8, 3.2 and 1.6 units out; where they overlap their opacity builds
    // up, so the glow fades outwards.
    g.setColour (accent.withAlpha (0.12f * opacity));
    for (int n = 3; n >= 1; --n)
        g.fillRoundedRectangle (inner.expanded (1.6f * (float) n), 3.0f);

    const auto centre = inner.getCentre();
    // The gradient is radial: brightest at the centre, down to the plain accent at the distance of
    // a corner.
    g.setGradientFill ({ accent.brighter (1.0f).withAlpha (opacity), centre,
                         accent.withAlpha (opacity), inner.getTopLeft(), true });
    g.fillRoundedRectangle (inner, 2.0f);
}

void drawDarkLight (juce::Graphics& g, juce::Rectangle<float> inner, juce::Colour accent, float opacity)
{
    g.setColour (accent.darker (2.4f).withAlpha (opacity));
    g.fillRoundedRectangle (inner, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f * opacity));
    g.drawRoundedRectangle (inner, 2.0f, 1.0f);
}
} // namespace

Lamp::Lamp (const juce::String& label) : LeftClickOnly<juce::Button> (label) {}

void Lamp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // A height of 24 gives a square of 20 starting at 2, with an inset of 4 and a light of 12;
    // from a height of 30 the square stays at 26.
    const float s = juce::jmin (26.0f, h - 4.0f);
    const float top = h / 2.0f - s / 2.0f;
    const juce::Rectangle<float> square { 3.0f, top, s, s };
    const auto accent = accentOf (*this);
    const float opacity = isEnabled() ? 1.0f : disabledLampOpacity;

    g.setGradientFill ({ juce::Colour (0xFF3A3D43), 0.0f, top, juce::Colour (0xFF101114), 0.0f, top + s, false });
    g.fillRoundedRectangle (square, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
    g.drawRoundedRectangle ({ 3.5f, top + 0.5f, juce::jmax (0.0f, s - 1.0f), juce::jmax (0.0f, s - 1.0f) }, 3.0f, 1.0f);

    const float inset = 0.2f * s;
    const juce::Rectangle<float> inner { 3.0f + inset, top + inset, juce::jmax (0.0f, s - 2.0f * inset), juce::jmax (0.0f, s - 2.0f * inset) };
    if (getToggleState())
        drawLitLight (g, inner, accent, opacity);
    else
        drawDarkLight (g, inner, accent, opacity);

    // Drawn after the light, so a press darkens the light as well as its surround.
    if (shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (square, 3.0f);
    }

    const bool bright = shouldDrawButtonAsHighlighted || getToggleState();
    g.setColour ((bright ? Palette::text : Palette::dim).withAlpha (opacity));
    g.setFont (compat::font (12.0f, juce::Font::bold));
    // The square ends at s + 3, which leaves about 9 units before the text.
    const int textX = (int) (s + 12.0f);
    g.drawFittedText (getButtonText(), { textX, 0, juce::jmax (0, (int) w - textX), (int) h },
                      juce::Justification::centredLeft, 2);
}
