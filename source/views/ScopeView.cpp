#include "ScopeView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
const LevelFrame silentFrame { 0.0f, 0.0f, 0.0f, 0.0f, 2 };
constexpr int arrivalChunk = 1024;
constexpr float triggerFloor = 0.02f;   // a transient must be louder than this
constexpr float triggerRatio = 2.5f;    // and this much louder than the running average
constexpr float averageRate = 0.02f;

constexpr float left = 44.0f;
constexpr float top = 6.0f;
} // namespace

ScopeView::ScopeView (MirvaneProcessor& p)
    : processor (p), frames ((size_t) maxFrames, silentFrame), arrived ((size_t) arrivalChunk)
{
    setInterceptsMouseClicks (false, false);
    repeatTimes.reserve (maxTaps);
}

ScopeView::~ScopeView() = default;

void ScopeView::update (const DelayTiming& t)
{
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

    while (const int got = processor.levelFrames.pull (arrived.data(), arrivalChunk))
        for (int i = 0; i < got; ++i)
            take (arrived[(size_t) i]);

    repaint();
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
    }
    else if (f.transport == 0)
        return;  // stopped: the display stays as it was
    else if (writeCount >= sweepLength && peak > triggerFloor && peak > triggerRatio * peakAverage)
        writeCount = 0;

    peakAverage += (peak - peakAverage) * averageRate;
    if (writeCount < sweepLength)
        frames[(size_t) writeCount++] = f;
}

void ScopeView::paint (juce::Graphics& g)
{
    const float pw = std::max (std::max ((float) getWidth() - left, 0.0f) - 14.0f, 0.0f);
    const float ph = std::max ((float) getHeight() - 12.0f, 0.0f);
    const float half = ph * 0.5f;
    const float middle = half + top;

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    g.setColour (Palette::outline);
    g.drawHorizontalLine ((int) middle, left, left + pw);
    if (ph > 0.0f)
    {
        g.fillRect (left, top, 1.0f, ph);
        for (float r : repeatTimes)
            g.fillRect ((float) (int) (left + (float) (r / spanMs) * pw), top, 1.0f, ph);
    }

    g.setColour (Palette::dim);
    g.setFont (11.0f);
    g.drawText ("scope", juce::Rectangle<float> (0.0f, middle - 7.0f, 38.0f, 14.0f), juce::Justification::centredRight, true);

    const auto drawSpan = [&] (float x, float low, float high) {
        const float y1 = middle - std::clamp (low, -1.0f, 1.0f) * half + 1.0f;
        const float y2 = middle - std::clamp (high, -1.0f, 1.0f) * half;
        if (y1 > y2)
            g.fillRect (x, y2, 1.0f, y1 - y2);
    };

    const int columns = (int) pw;
    for (int i = 0; i < columns; ++i)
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
