/*
 * Paints the repeat view from the state the last refresh left in its members, changing none of it.
 * One RepeatGeometry is made per paint and handed to each pass, so scale, bars, swing marks and
 * time labels agree on where a time or a value lies. The passes run from back to front: scale,
 * bars, swings across the bar caps, times, then the header line and, off the LEVEL page, the
 * bubble. The words come from RepeatViewTexts, chosen by page and hovered repeat.
 */
#include "RepeatView.h"
#include "processor/PitchSnap.h"

#include "ReadoutBubble.h"
#include "RepeatViewTexts.h"
#include "look/JuceCompat.h"
#include "engine/CurveReading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float scaleFontHeight = 11.0f;
constexpr float minLabelSpacing = 56.0f;

// The accent moved 55 % of the way to white, so the right side follows whatever accent is set.
juce::Colour rightChannelColour (juce::Colour accent)
{
    return accent.interpolatedWith (juce::Colours::white, 0.55f);
}

// Draws in the font the caller has set, in a box 14 px high centred on y and ending at x 38.
void drawScaleLabel (juce::Graphics& g, const juce::String& text, float y)
{
    g.setColour (Palette::dim);
    g.drawText (text, juce::Rectangle<float> (0.0f, y - 7.0f, 38.0f, 14.0f), juce::Justification::centredRight, true);
}
} // namespace

void RepeatView::paint (juce::Graphics& g)
{
    const auto geo = geometry();

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    // Serves the time labels too: paintTimeAxis sets no font of its own, so this must stay ahead
    // of it and the header's font after it.
    g.setFont (scaleFontHeight);
    paintScale (g, geo);

    g.setColour (Palette::text.withAlpha (0.25f));
    g.fillRect (RepeatGeometry::plotLeft, RepeatGeometry::plotTop, 2.0f, geo.plotHeight());

    paintBars (g, geo);
    paintSwings (g, geo);
    paintTimeAxis (g, geo);

    // The readout sits on a backing of its own: tall bars run under it.
    g.setFont (12.0f);
    const auto text = headerText();
    const juce::Rectangle<float> line (52.0f, 14.0f, std::max (geo.plotWidth() - 16.0f, 0.0f), 16.0f);
    constexpr float padding = 5.0f;
    // Text wider than the line is cut short by drawText, so the backing stops at the line's width
    // as well.
    const float textWidth = std::min (line.getWidth(), compat::textWidth (g.getCurrentFont(), text));
    // Grown from the right edge, where the text is aligned. With the line ending at x 600 and text
    // 200 px wide, the backing runs from 395 to 605, and from y 12 to 31.
    const auto backing = line.withLeft (line.getRight() - textWidth).expanded (padding, 1.0f).withTrimmedTop (-1.0f);
    g.setColour (Palette::background.withAlpha (0.8f));
    g.fillRoundedRectangle (backing, 3.0f);
    g.setColour (Palette::text);
    g.drawText (text, line, juce::Justification::topRight, true);

    if (lane != RepeatLane::level && hovering())
        paintBubble (g, geo);
}

void RepeatView::paintScale (juce::Graphics& g, const RepeatGeometry& geo) const
{
    const int left = (int) RepeatGeometry::plotLeft;
    const float right = RepeatGeometry::plotLeft + geo.plotWidth();

    if (lane == RepeatLane::pitch)
    {
        // Whole octaves only, with the zero line stronger because the bars grow up or down from
        // the middle.
        for (int s : { -24, -12, 0, 12, 24 })
        {
            const float y = geo.pitchY (s);
            g.setColour (s == 0 ? Palette::dim.withAlpha (0.6f) : Palette::outline);
            g.drawHorizontalLine ((int) y, (float) left, right);
            drawScaleLabel (g, RepeatViewTexts::semitones (s), y);
        }
        return;
    }
    if (lane != RepeatLane::level)
    {
        // Pan: right at the top, left at the bottom. Tone: thin at the top, dark at the bottom.
        const bool pan = lane == RepeatLane::pan;
        const char* const ends[] = { pan ? "L" : "dark", pan ? "C" : "flat", pan ? "R" : "thin" };
        for (int k = 0; k < 5; ++k)
        {
            // Five lines from -1 to +1 in halves. Even k gets a label, ends[k / 2]: k = 0 is -1, k
            // = 2 the middle, k = 4 is +1; the odd ones are fainter and bare.
            const float value = -1.0f + 0.5f * (float) k;
            const float y = geo.laneY (value);
            g.setColour (k == 2 ? Palette::dim.withAlpha (0.6f) : k % 2 == 0 ? Palette::outline : Palette::outline.withAlpha (0.5f));
            g.drawHorizontalLine ((int) y, (float) left, right);
            if (k % 2 == 0)
                drawScaleLabel (g, ends[k / 2], y);
        }
        return;
    }

    // Linear in amplitude, with the decibel marks at their linear heights.
    for (int dB : { 0, -6, -12, -18 })
    {
        // Decibels to amplitude: -6 dB gives about 0.50 and -12 dB about 0.25, so the marks crowd
        // together towards the bottom.
        const float y = geo.levelY (std::pow (10.0f, (float) dB / 20.0f));
        g.setColour (Palette::outline);
        g.drawHorizontalLine ((int) y, (float) left, right);
        drawScaleLabel (g, juce::String (dB) + " dB", y);
    }
    g.setColour (Palette::outline);
    g.drawHorizontalLine ((int) geo.plotBottom(), (float) left, right);
}

// Draws each repeat's bar and cap while gathering one line per chain; the lines are stroked after
// the loop so that they lie over all the bars.
void RepeatView::paintBars (juce::Graphics& g, const RepeatGeometry& geo) const
{
    const float w = geo.barWidth();
    const float middle = geo.plotMiddle();
    const auto rightColour = rightChannelColour (accent);
    juce::Path chains[2];

    for (int i = 0; i < taps.count; ++i)
    {
        const auto& tap = taps.taps[(size_t) i];
        const float x = geo.tapX (i);
        // The bar's colour follows the side the repeat sounds on, the line's colour its chain, so
        // a chain that changes sides has bars in both colours along one line.
        const auto base = tap.outChannel == 0 ? accent : rightColour;
        const float barAlpha = i == hoverIndex ? 0.95f : 0.55f;
        float pointY;

        if (lane != RepeatLane::level)
        {
            // Bars show the drawn values; on PITCH the line shows what each repeat really plays
            // (the stacked pitch).
            const float ys = valueY (geo, i);
            g.setColour (base.withAlpha (barAlpha));
            // The bar spans from the middle to its value on either side. At the middle it has no
            // height, and only the cap below still marks the repeat.
            g.fillRect (x - w / 2.0f, std::min (ys, middle), w, std::abs (ys - middle));
            g.setColour (base);
            g.fillRect (x - w / 2.0f, ys - 1.0f, w, 2.0f);
            pointY = lane == RepeatLane::pitch ? geo.pitchY (tap.pitch) : ys;
        }
        else
        {
            // Levels are a curve over the repeats' positions rather than a slot for each repeat,
            // so the height is read from the curve at this tap's position.
            const float level = curveValueAt (curves[channelOf (i)], tap.position);
            const float h = level * geo.plotHeight();
            pointY = geo.plotBottom() - h;
            g.setColour (base.withAlpha (barAlpha));
            g.fillRect (x - w / 2.0f, pointY, w, h);
            g.setColour (base);
            g.fillRect (x - w / 2.0f, pointY, w, 2.0f);
        }

        auto& path = chains[tap.rightChain];
        // Index 0 opens the chain's line; the others extend it in the order taps holds them.
        if (tap.index == 0)
            path.startNewSubPath (x, pointY);
        else
            path.lineTo (x, pointY);
    }

    const juce::PathStrokeType stroke (1.2f);
    g.setColour (accent.withAlpha (0.6f));
    g.strokePath (chains[0], stroke);
    g.setColour (rightColour.withAlpha (0.6f));
    g.strokePath (chains[1], stroke);
}

void RepeatView::paintSwings (juce::Graphics& g, const RepeatGeometry& geo) const
{
    // Written as a negated comparison so that a depth that is not a number also leaves here.
    // spanMs is a divisor below.
    if (! (modulation.depthCents > 0.0f) || spanMs <= 0.0)
        return;
    // At least a few pixels either way, times how much more than the first repeat this one
    // swings: a swing of a few milliseconds on a tail of seconds would not show otherwise.
    constexpr float shortest = 3.0f, tick = 3.0f;
    const double firstSwing = repeatSwingMs (modulation, 0);
    g.setColour (Palette::text.withAlpha (0.75f));
    for (int i = 0; i < taps.count; ++i)
    {
        const auto& tap = taps.taps[(size_t) i];
        const double swing = repeatSwingMs (modulation, tap.index);
        // The larger of the two widths wins. On a 3000 ms span 600 px wide, with a first swing of
        // 2 ms, a swing of 6 ms is 1.2 px to scale but is drawn as 9; a first swing of 60 ms keeps
        // its true 12 px over the floor of 3.
        const float half = std::max (shortest * (float) (swing / firstSwing), (float) (swing / spanMs) * geo.plotWidth());
        const float x = geo.tapX (i);
        // Sits 4 px above the value, but never so high that its end ticks leave the top of the
        // plot.
        const float y = std::max (RepeatGeometry::plotTop + tick, std::min (valueY (geo, i), geo.plotBottom()) - 4.0f);
        g.fillRect (x - half, y - 0.5f, 2.0f * half, 1.0f);
        g.fillRect (x - half, y - tick, 1.0f, 2.0f * tick);
        g.fillRect (x + half - 1.0f, y - tick, 1.0f, 2.0f * tick);
    }
}

void RepeatView::paintTimeAxis (juce::Graphics& g, const RepeatGeometry& geo) const
{
    std::array<double, maxTaps> times {};
    for (int i = 0; i < taps.count; ++i)
        times[(size_t) i] = geo.tapTimeMs (i);
    // Taps of two chains interleave in time, and the spacing test below needs rising times. Only
    // the filled part is sorted: the unused zeros would otherwise come first.
    std::sort (times.begin(), times.begin() + taps.count);

    // Labels keep their distance; the earliest wins.
    g.setColour (Palette::dim);
    // Far enough left that the first label always passes. Distance counts from the last label
    // drawn, not the last repeat: at x 100, 140 and 170 the second is skipped and the third drawn.
    float lastX = -1.0e9f;
    for (int i = 0; i < taps.count; ++i)
    {
        const float x = geo.timeX (times[(size_t) i]);
        if (x - lastX < minLabelSpacing)
            continue;
        lastX = x;
        g.drawText (RepeatViewTexts::time (times[(size_t) i]),
                    juce::Rectangle<float> (x - 30.0f, geo.plotBottom() + 3.0f, 60.0f, 16.0f),
                    juce::Justification::centred, true);
    }
}

// Above a raised bar's end, below a lowered one; over the plot, never over its scale or times.
void RepeatView::paintBubble (juce::Graphics& g, const RepeatGeometry& geo) const
{
    // hoverIndex must be in range here; paint tests hovering() before calling.
    const float ys = valueY (geo, hoverIndex);
    const juce::Rectangle<float> plot (RepeatGeometry::plotLeft + 2.0f, 2.0f, geo.plotWidth() - 2.0f, geo.plotBottom() - 2.0f);
    drawReadoutBubble (g, *this, bubbleText(), compat::font (14.0f, juce::Font::bold),
                       { geo.tapX (hoverIndex), ys <= geo.plotMiddle() ? ys - 17.0f : ys + 17.0f }, plot);
}

juce::String RepeatView::headerText() const
{
    if (! hovering())
        return RepeatViewTexts::header (timing, taps);

    const auto& tap = taps.taps[(size_t) hoverIndex];
    // The level is read on all pages, since the hover line names it beside the page's own value.
    const float level = curveValueAt (curves[channelOf (hoverIndex)], tap.position);
    return RepeatViewTexts::hover (tap, timing.repeatTimeMs (tap), level, laneText (hoverIndex));
}

juce::String RepeatView::laneText (int i) const
{
    if (lane == RepeatLane::pan)
        return RepeatViewTexts::pan (shownOf (i));
    if (lane == RepeatLane::tone)
        return RepeatViewTexts::tone (shownOf (i));
    // Serves LEVEL as well as PITCH; only on PITCH may the drawn step appear next to the pitch
    // played.
    return RepeatViewTexts::pitch (stepOf (i), taps.taps[(size_t) i].pitch, stacked, lane == RepeatLane::pitch);
}

juce::String RepeatView::bubbleText() const
{
    if (! hovering())
        return {};
    if (lane == RepeatLane::pan || lane == RepeatLane::tone)
        return laneText (hoverIndex);
    // With a snap set the bubble names the interval the repeat plays at.
    const int plays = taps.taps[(size_t) hoverIndex].pitch;
    // The bubble gives the drawn step first, while the interval added below names the pitch
    // played, which can differ when stacked.
    const auto text = RepeatViewTexts::bubble (stepOf (hoverIndex), plays, stacked);
    return processor.pitchSnap() == PitchSnap::chromatic ? text : text + juce::String::fromUTF8 (" \xc2\xb7 ") + RepeatViewTexts::interval (plays);
}
