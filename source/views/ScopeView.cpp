#include "ScopeView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
const LevelFrame silentFrame { 0.0f, 0.0f, 0.0f, 0.0f, 2 };
constexpr int arrivalChunk = 1024;
constexpr float triggerFloor = 0.02f;   // a transient must be louder than this
constexpr float triggerRatio = 2.5f;    // and this much louder than the running average
constexpr float averageRate = 0.02f;
// Without a transient for a whole span after the last sweep ended, a sweep runs free, as a
// scope's auto mode does: sustained sound (a pad, a held chord, noise) is shown as it plays,
// and once the input stops, the next free sweeps show the tail dying away and then silence
// rather than old echoes. Once a sweep and the span after it are silent, the view rests.
constexpr float soundFloor = 0.001f;

// Drawn at 30 frames a second, on the same ticks as the spectrum: the sweep looks as smooth,
// and the window is drawn half as often.
constexpr int ticksPerFrame = 2;

constexpr float left = 44.0f;
constexpr float top = 6.0f;
} // namespace

ScopeView::ScopeView (MirvaneProcessor& p)
    : processor (p), frames ((size_t) maxFrames, silentFrame), arrived ((size_t) arrivalChunk)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);  // it paints its own corners: nothing under it is drawn again
    repeatTimes.reserve (maxTaps);
    previousTimes.reserve (maxTaps);
}

ScopeView::~ScopeView() = default;

void ScopeView::update (const DelayTiming& t)
{
    const double previousSpan = spanMs;
    repeatTimes.swap (previousTimes);
    spanMs = t.displaySpanMs();

    const std::array<float, 128> silent {};
    const auto taps = t.buildTaps (silent.data(), nullptr, nullptr, nullptr, false);
    repeatTimes.clear();
    for (const auto& tap : taps)
        repeatTimes.push_back ((float) t.repeatTimeMs (tap));

    const int n = (int) (spanMs * 0.001 * processor.engineSampleRate.load() / LevelFrameFifo::samplesPerFrame);
    const int old = sweepLength;
    sweepLength = std::clamp (n, 1, maxFrames);
    // A running sweep survives a new span (cut short if it is already past it); a complete one stays complete.
    writeCount = writeCount < old ? std::min (writeCount, sweepLength) : sweepLength;

    const int writtenBefore = writeCount;
    sweepStarted = false;
    while (const int got = processor.levelFrames.pull (arrived.data(), arrivalChunk))
        for (int i = 0; i < got; ++i)
            take (arrived[(size_t) i]);

    if (spanMs != previousSpan || repeatTimes != previousTimes || sweepLength != old)
    {
        markerLayer.invalidate();
        wholeViewDue = true;
    }
    wholeViewDue = wholeViewDue || sweepStarted;  // every column changes from this sweep's to the last one's
    if (writeCount != writtenBefore)
        firstDueFrame = std::min (firstDueFrame, writtenBefore);

    if (++ticksSinceFrame < ticksPerFrame)
        return;
    ticksSinceFrame = 0;
    if (wholeViewDue)
        repaint();
    else if (firstDueFrame < writeCount)
        repaintFrames (firstDueFrame, writeCount);
    wholeViewDue = false;
    firstDueFrame = std::numeric_limits<int>::max();
}

float ScopeView::plotWidth() const
{
    return std::max (std::max ((float) getWidth() - left, 0.0f) - 14.0f, 0.0f);
}

// The columns that show frames [from, to) and the sweep's marker at both ends.
void ScopeView::repaintFrames (int from, int to)
{
    const float pw = plotWidth();
    const float x1 = left + (float) from / (float) sweepLength * pw;
    const float x2 = left + (float) to / (float) sweepLength * pw;
    repaint (juce::Rectangle<float> (x1 - 2.0f, 0.0f, x2 - x1 + 5.0f, (float) getHeight()).getSmallestIntegerContainer());
}

void ScopeView::take (const LevelFrame& f)
{
    const float peak = std::max (std::abs (f.minDry), std::abs (f.maxDry));
    const bool started = f.transport == 1 && lastTransport != 1;
    lastTransport = f.transport;

    if (started)
    {
        // Playback start always begins a fresh, empty sweep.
        std::fill (frames.begin(), frames.begin() + sweepLength, silentFrame);
        writeCount = 0;
        sweepStarted = true;
    }
    else if (f.transport == 0)
        return;  // stopped: the display stays as it was
    else if (writeCount >= sweepLength)
    {
        const float loudest = std::max (peak, std::max (std::abs (f.minWet), std::abs (f.maxWet)));
        sweepSound = std::max (sweepSound, loudest);
        ++framesSinceSweep;
        const bool transient = peak > triggerFloor && peak > triggerRatio * peakAverage;
        const bool autoSweep = framesSinceSweep >= sweepLength && sweepSound > soundFloor;
        if (transient || autoSweep)
        {
            writeCount = 0;
            sweepStarted = true;
            framesSinceSweep = 0;
            sweepSound = 0.0f;
        }
    }

    peakAverage += (peak - peakAverage) * averageRate;
    if (writeCount < sweepLength)
    {
        sweepSound = std::max ({ sweepSound, peak, std::abs (f.minWet), std::abs (f.maxWet) });
        frames[(size_t) writeCount++] = f;
    }
}

void ScopeView::paint (juce::Graphics& g)
{
    const float pw = plotWidth();
    const float ph = std::max ((float) getHeight() - 12.0f, 0.0f);
    const float half = ph * 0.5f;
    const float middle = half + top;

    markerLayer.draw (g, getLocalBounds(), [&] (juce::Graphics& layer) {
        layer.fillAll (Palette::background);
        layer.setColour (Palette::panel);
        layer.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

        layer.setColour (Palette::outline);
        layer.drawHorizontalLine ((int) middle, left, left + pw);
        if (ph > 0.0f)
        {
            layer.fillRect (left, top, 1.0f, ph);
            for (float r : repeatTimes)
                layer.fillRect ((float) (int) (left + (float) (r / spanMs) * pw), top, 1.0f, ph);
        }
        // The margin left of the plot holds the window's meters.
    });

    const auto drawSpan = [&] (float x, float low, float high) {
        const float y1 = middle - std::clamp (low, -1.0f, 1.0f) * half + 1.0f;
        const float y2 = middle - std::clamp (high, -1.0f, 1.0f) * half;
        if (y1 > y2)
            g.fillRect (x, y2, 1.0f, y1 - y2);
    };

    const int columns = (int) pw;
    // Only the columns a partial repaint asks for.
    const auto clip = g.getClipBounds();
    const int firstColumn = std::clamp (clip.getX() - (int) left - 1, 0, columns);
    const int lastColumn = std::clamp (clip.getRight() - (int) left + 1, 0, columns);
    for (int i = firstColumn; i < lastColumn; ++i)
    {
        // Frames are shared out evenly; a column covers at least one.
        const int a = (int) ((long long) i * sweepLength / columns);
        const int b = std::max ((int) ((long long) (i + 1) * sweepLength / columns), a + 1);
        float lowDry = 1.0f, highDry = -1.0f, lowWet = 1.0f, highWet = -1.0f;
        for (int k = a; k < std::min (b, sweepLength); ++k)
        {
            const auto& f = frames[(size_t) k];
            lowDry = std::min (lowDry, f.minDry);
            highDry = std::max (highDry, f.maxDry);
            lowWet = std::min (lowWet, f.minWet);
            highWet = std::max (highWet, f.maxWet);
        }
        if (lowDry > highDry)
            continue;

        const float x = left + (float) i;
        const bool current = a < writeCount;  // already written in this sweep
        g.setColour (Palette::text.withAlpha (current ? 0.3f : 0.12f));
        drawSpan (x, lowDry, highDry);
        g.setColour (accent.withAlpha (current ? 0.9f : 0.3f));
        drawSpan (x, lowWet, highWet);
    }

    if (writeCount < sweepLength && ph > 0.0f)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 128));
        g.fillRect ((float) (int) (left + (float) writeCount / (float) sweepLength * pw), top, 1.0f, ph);
    }
}
