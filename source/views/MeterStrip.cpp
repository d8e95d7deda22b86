#include "MeterStrip.h"

#include "look/JuceCompat.h"

#include <cmath>

namespace
{
constexpr float barWidth = 5.0f, barGap = 2.0f, pairGap = 6.0f, lampHeight = 4.0f, labelHeight = 11.0f;
// A change smaller than this is not worth a repaint.
constexpr float visibleStepDb = 0.25f;

float decibels (float peak)
{
    return peak > 0.0f ? std::max (MeterStrip::floorDb, 20.0f * std::log10 (peak)) : MeterStrip::floorDb;
}
} // namespace

MeterStrip::MeterStrip()
{
    shownIn.fill (floorDb);
    shownOut.fill (floorDb);
    setInterceptsMouseClicks (false, false);
}

void MeterStrip::show (const LevelMeters::Reading& reading, double nowMs)
{
    const float fall = lastMs < 0.0 ? 0.0f : (float) (nowMs - lastMs) * 0.001f * fallDbPerSecond;
    lastMs = nowMs;
    bool moved = false;
    const auto follow = [&] (float& shown, float peak) {
        const float next = std::max (decibels (peak), shown - fall);
        moved = moved || std::abs (next - shown) >= visibleStepDb || (next == floorDb) != (shown == floorDb);
        shown = next;
    };
    for (size_t c = 0; c < 2; ++c)
    {
        follow (shownIn[c], reading.input[c]);
        follow (shownOut[c], reading.output[c]);
        if (reading.output[c] >= 1.0f)
            clipUntilMs[c] = nowMs + clipHoldMs;
        const bool lit = clipUntilMs[c] > nowMs;
        moved = moved || lit != clipLit[c];
        clipLit[c] = lit;
    }
    if (moved)
        repaint();
}

void MeterStrip::paint (juce::Graphics& g)
{
    const float height = (float) getHeight() - labelHeight - lampHeight - 2.0f;
    if (height <= 0.0f)
        return;
    const float width = 4.0f * barWidth + 2.0f * barGap + pairGap;
    float x = std::floor (((float) getWidth() - width) * 0.5f);
    const auto bar = [&] (float db, bool lamp, bool lit) {
        const juce::Rectangle<float> track (x, lampHeight + 2.0f, barWidth, height);
        g.setColour (juce::Colour (0xFF08090B));
        g.fillRect (track);
        const float level = (db - floorDb) / -floorDb;
        g.setColour (db > -6.0f ? accent.brighter (0.4f) : accent);
        g.fillRect (track.withTop (track.getBottom() - level * track.getHeight()));
        if (lamp)
        {
            g.setColour (lit ? juce::Colour (0xFFFF3B30) : juce::Colour (0xFF2A2D33));
            g.fillRect (x, 0.0f, barWidth, lampHeight);
        }
        x += barWidth;
    };
    bar (shownIn[0], false, false);
    x += barGap;
    bar (shownIn[1], false, false);
    const float inRight = x;
    x += pairGap;
    const float outLeft = x;
    bar (shownOut[0], true, clipLit[0]);
    x += barGap;
    bar (shownOut[1], true, clipLit[1]);

    g.setColour (Palette::dim);
    g.setFont (compat::font (8.0f, juce::Font::bold));
    const float labelTop = (float) getHeight() - labelHeight;
    g.drawText ("IN", juce::Rectangle<float> (inRight - 2.0f * barWidth - barGap - 3.0f, labelTop, 2.0f * barWidth + barGap + 6.0f, labelHeight),
                juce::Justification::centred, false);
    g.drawText ("OUT", juce::Rectangle<float> (outLeft - 4.0f, labelTop, 2.0f * barWidth + barGap + 8.0f, labelHeight),
                juce::Justification::centred, false);
}
