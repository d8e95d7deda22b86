/*
 * Draws the tempo as digits in a dark rounded box, with two small legends at their right. A tempo
 * passed to showHostTempo takes the place of the knob's own value in the text and lights the lower
 * legend; until it is cleared the control is disabled, so the value underneath stays as it was
 * set.
 */
#include "TempoDisplay.h"

#include "look/JuceCompat.h"
#include "look/Palette.h"

TempoDisplay::TempoDisplay() : accent (Palette::accentTape) {}

void TempoDisplay::showHostTempo (std::optional<double> bpm)
{
    // Two empty values also compare equal, so repeating the same state costs no repaint.
    if (bpm == hostBpm)
        return;
    hostBpm = bpm;
    setEnabled (! hostBpm.has_value());
    repaint();
}

juce::String TempoDisplay::shownText() const
{
    return juce::String (hostBpm.value_or (getValue()), 1);
}

void TempoDisplay::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFF08090B));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.5f);

    // removeFromRight also shrinks `area`, so the box has to be drawn before this and the digits
    // get only what is left.
    const auto legends = area.removeFromRight (30.0f).reduced (1.0f, 5.0f);
    const auto digits = area.reduced (4.0f, 3.0f);
    const auto text = shownText();
    g.setColour (accent);
    // As large as the box allows: a monospaced digit is about 0.62 of the font's height wide.
    g.setFont (compat::monoFont (juce::jmin (0.7f * digits.getHeight(), digits.getWidth() / (0.62f * (float) text.length())), juce::Font::bold));
    g.drawText (text, digits, juce::Justification::centredRight, false);

    g.setFont (compat::font (8.5f, juce::Font::bold));
    g.setColour (Palette::dim);
    g.drawText ("BPM", legends.withTrimmedBottom (legends.getHeight() * 0.5f), juce::Justification::centredLeft, false);
    g.setColour (hostBpm ? accent : Palette::dim);
    g.drawText (sourceText(), legends.withTrimmedTop (legends.getHeight() * 0.5f), juce::Justification::centredLeft, false);
}
