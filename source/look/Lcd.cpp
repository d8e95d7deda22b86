/*
 * Paints the readout from back to front: the glass, the unlit digits, a faint offset copy of the
 * reading, the reading itself, then the column of legends. Everything is worked out from the
 * component's size and its public members at each paint, so a changed member shows at the next
 * repaint.
 */
#include "Lcd.h"

#include "JuceCompat.h"

namespace
{
constexpr int legendCount = 5;

juce::String legendText (int row, bool capped)
{
    // The row indexes this table directly, so it must lie between 0 and 4.
    static const char* const names[legendCount] { "STR", "DOT", "TRI", "MS", "REP" };
    return row == legendCount - 1 && capped ? "MAX" : names[row];
}
} // namespace

void Lcd::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();

    g.setColour (juce::Colour (0xFF08090B));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f), 4.0f, 1.5f);
    // Below a width of 8 the highlight would have a negative length.
    if (W - 4.0f > 4.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        g.fillRect (4.0f, (float) (int) (H - 1.0f), W - 8.0f, 1.0f);
    }

    const float legendColumn = juce::jmin (W, 40.0f);
    const float legendX = W - legendColumn + 4.0f;
    const float legendWidth = juce::jmax (0.0f, legendColumn - 8.0f);
    const juce::Rectangle<float> digits { 10.0f, 4.0f, juce::jmax (0.0f, W - legendColumn - 20.0f), juce::jmax (0.0f, H - 8.0f) };

    // Segment displays show every segment faintly; the reading lights some of them.
    const int n = text.length();
    // At 160 by 44 the digits get 100 by 36: four characters would allow a height of 40.3, so the
    // limit of 29.5 holds, while six bring it to 26.9. Counting at least four also avoids dividing
    // by zero when the text is empty.
    g.setFont (compat::monoFont (juce::jmin (digits.getWidth() / ((float) juce::jmax (4, n) * 0.62f), 0.82f * digits.getHeight()),
                                 juce::Font::bold));
    g.setColour (accent.withAlpha ((juce::uint8) 18));
    g.drawText (juce::String::repeatedString ("8", n), digits, juce::Justification::centredRight, true);
    g.setColour (accent.withAlpha ((juce::uint8) 64));
    // This box's right edge and its middle lie one unit beyond those of the digits, so the copy
    // shows one unit right and down.
    g.drawText (text, juce::Rectangle<float> (9.0f, 4.0f, juce::jmax (0.0f, digits.getWidth() + 2.0f), juce::jmax (0.0f, digits.getHeight() + 2.0f)),
                juce::Justification::centredRight, true);
    g.setColour (accent);
    g.drawText (text, digits, juce::Justification::centredRight, true);

    g.setFont (compat::font (8.5f, juce::Font::bold));
    const float step = digits.getHeight() / (float) legendCount;
    float y = 4.0f;
    float heightLeft = digits.getHeight();
    for (int row = 0; row < legendCount; ++row)
    {
        // The last row takes no more than what is left, so rounding cannot push it past the
        // digits' height.
        const float rowHeight = juce::jmin (step, heightLeft);
        // Unlit legends stay readable, as printed on the glass.
        g.setColour (row == legend ? accent : Palette::dim.withAlpha (0.55f));
        g.drawText (legendText (row, capped), juce::Rectangle<float> (legendX, y, legendWidth, rowHeight),
                    juce::Justification::centredLeft, true);
        y += rowHeight;
        heightLeft -= rowHeight;
    }
}
