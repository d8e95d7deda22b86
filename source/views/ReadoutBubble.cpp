/*
 * Sizes the box from the text, centres it on the point, moves it inside the plot, then paints
 * fill, outline and text in that order so the text ends on top.
 */
#include "ReadoutBubble.h"

#include "look/JuceCompat.h"
#include "look/Palette.h"

void drawReadoutBubble (juce::Graphics& g, const juce::Component& view, const juce::String& text,
                        const juce::Font& font, juce::Point<float> centre, juce::Rectangle<float> within)
{
    const float w = compat::textWidth (font, text) + 16.0f;
    // constrainedWithin moves the box before shrinking it, so only a text too wide for the plot
    // loses width.
    const auto bubble = juce::Rectangle<float> (centre.x - w / 2.0f, centre.y - 11.0f, w, 22.0f)
                            .constrainedWithin (within);

    g.setColour (view.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (bubble, 4.0f);
    g.setColour (view.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (bubble, 4.0f, 1.0f);
    g.setColour (Palette::text);
    g.setFont (font);
    g.drawText (text, bubble, juce::Justification::centred, true);
}
