/*
 * Draws two input and two output level bars with peak-hold lines, and a latching clip lamp over
 * each output. Each call of show turns linear peaks into decibels, lets the bars rise at once but
 * fall at a fixed rate, and updates the holds and lamps; paint only reads that state. Changes
 * gather in repaintDue until a repaint is asked for, while a click clears the lamps directly.
 */
#include "MeterStrip.h"

#include "look/JuceCompat.h"

#include <cmath>

namespace
{
constexpr float barWidth = 5.0f, barGap = 2.0f, pairGap = 6.0f, lampHeight = 4.0f, labelHeight = 11.0f;
// A change smaller than this is not worth a repaint.
constexpr float visibleStepDb = 0.25f;

// Zero or negative peaks skip the logarithm and give the floor; 1.0 gives 0 dB and 0.5 about -6
// dB.
float decibels (float peak)
{
    return peak > 0.0f ? std::max (MeterStrip::floorDb, 20.0f * std::log10 (peak)) : MeterStrip::floorDb;
}
} // namespace

MeterStrip::MeterStrip()
{
    shownIn.fill (floorDb);
    shownOut.fill (floorDb);
    held.fill ({ floorDb, 0.0 });
    setTooltip ("Peaks in and out, with a clip lamp over each output: a click clears it");
}

// A level equal to the held one also renews the deadline. Once that has passed, the line drops
// straight to the bar and then follows it down.
void MeterStrip::follow (Hold& hold, float shownDb, double nowMs)
{
    if (shownDb >= hold.db)
        hold = { shownDb, nowMs + peakHoldMs };
    else if (nowMs > hold.untilMs)
        hold.db = shownDb;
}

void MeterStrip::mouseDown (const juce::MouseEvent&)
{
    if (clipLit[0] || clipLit[1])
    {
        clipLit = {};
        repaint();
    }
}

void MeterStrip::show (const LevelMeters::Reading& reading, double nowMs)
{
    // Scaling by elapsed time keeps the fall independent of the call rate; a negative lastMs means
    // no earlier call, hence no fall.
    const float fall = lastMs < 0.0 ? 0.0f : (float) (nowMs - lastMs) * 0.001f * fallDbPerSecond;
    lastMs = nowMs;
    const auto bar = [&] (float& shown, Hold& hold, float peak) {
        const float next = std::max (decibels (peak), shown - fall);
        const float heldBefore = hold.db;
        follow (hold, next, nowMs);
        // Reaching or leaving the floor counts however small the step, or a sliver of bar could
        // stay on screen. The flag is only ever raised here, so no bar cancels another's request.
        repaintDue = repaintDue || std::abs (next - shown) >= visibleStepDb || (next == floorDb) != (shown == floorDb)
                     || hold.db != heldBefore;
        shown = next;
    };
    for (size_t c = 0; c < 2; ++c)
    {
        // held keeps the inputs at 0 and 1, the outputs at 2 and 3; paint relies on the same
        // order.
        bar (shownIn[c], held[c], reading.input[c]);
        bar (shownOut[c], held[2 + c], reading.output[c]);
        if (reading.output[c] >= 1.0f && ! clipLit[c])
        {
            clipLit[c] = true;
            repaintDue = true;
        }
    }
    // Drawn on every other tick, as the scope is.
    if (repaintDue && ++ticks % 2 == 0)
    {
        repaintDue = false;
        repaint();
    }
}

void MeterStrip::paint (juce::Graphics& g)
{
    const float height = (float) getHeight() - labelHeight - lampHeight - 2.0f;
    if (height <= 0.0f)
        return;
    // Comes to 30 pixels; in a strip 40 wide the first bar starts at x = 5.
    const float width = 4.0f * barWidth + 2.0f * barGap + pairGap;
    float x = std::floor (((float) getWidth() - width) * 0.5f);
    const auto bar = [&] (float db, float heldDb, bool lamp, bool lit) {
        const juce::Rectangle<float> track (x, lampHeight + 2.0f, barWidth, height);
        g.setColour (juce::Colour (0xFF08090B));
        g.fillRect (track);
        // Puts floorDb at the track's bottom and 0 dB at its top; half of floorDb lands midway.
        const auto yOf = [&] (float d) { return track.getBottom() - (d - floorDb) / -floorDb * track.getHeight(); };
        g.setColour (db > -6.0f ? accent.brighter (0.4f) : accent);
        g.fillRect (track.withTop (yOf (db)));
        if (heldDb > floorDb)
        {
            g.setColour (Palette::text);
            g.fillRect (track.getX(), std::min (yOf (heldDb), track.getBottom() - 1.0f), barWidth, 1.0f);
        }
        if (lamp)
        {
            g.setColour (lit ? juce::Colour (0xFFFF3B30) : juce::Colour (0xFF2A2D33));
            g.fillRect (x, 0.0f, barWidth, lampHeight);
        }
        // Moves the shared x on, so the order of the calls below sets the layout.
        x += barWidth;
    };
    bar (shownIn[0], held[0].db, false, false);
    x += barGap;
    bar (shownIn[1], held[1].db, false, false);
    const float inRight = x;
    x += pairGap;
    const float outLeft = x;
    bar (shownOut[0], held[2].db, true, clipLit[0]);
    x += barGap;
    bar (shownOut[1], held[3].db, true, clipLit[1]);

    g.setColour (Palette::dim);
    g.setFont (compat::font (8.0f, juce::Font::bold));
    const float labelTop = (float) getHeight() - labelHeight;
    g.drawText ("IN", juce::Rectangle<float> (inRight - 2.0f * barWidth - barGap - 3.0f, labelTop, 2.0f * barWidth + barGap + 6.0f, labelHeight),
                juce::Justification::centred, false);
    g.drawText ("OUT", juce::Rectangle<float> (outLeft - 4.0f, labelTop, 2.0f * barWidth + barGap + 8.0f, labelHeight),
                juce::Justification::centred, false);
}
