/*
 * Turns the timing controls into a delay time and repeat count per side. Each side's time comes
 * from tempo or milliseconds and is clamped first, because the repeat cap depends on it. Nothing
 * is kept between calls.
 */
#include "DelayTiming.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double divisionBeats[] = { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
constexpr double timingFactors[] = { 1.0, 1.5, 2.0 / 3.0 };
constexpr double spreadTimesMs[] = { 0.0, 10.0, 20.0 };

// The whole tail of one channel stays within 20 seconds.
int repeatCap (double delayMs)
{
    // Rounds down: 375 ms allows 53 repeats, 8000 ms only 2.
    return std::clamp ((int) (maxTailMs / delayMs), 1, maxRepeatsPerChannel);
}

ChannelTiming channelTiming (const TimingSettings& s, int timeSide, int repeatsSide)
{
    const double rawMs = s.sync ? syncedDelayMs (s.bpm, s.divisionIndex[(size_t) timeSide], s.timingIndex)
                                : (double) s.timeMs[(size_t) timeSide];
    ChannelTiming timing;
    // The lower limit also keeps repeatCap from dividing by zero.
    timing.delayMs = std::clamp (rawMs, 1.0, maxDelayMs);
    const int requested = (int) std::nearbyint (s.repeats[(size_t) repeatsSide]); // halves to even
    timing.repeats = std::clamp (requested, 1, repeatCap (timing.delayMs));
    timing.asked = std::clamp (requested, 1, maxRepeatsPerChannel);
    return timing;
}
} // namespace

double syncedDelayMs (double bpm, int divisionIndex, int timingIndex)
{
    const double beats = divisionBeats[std::clamp (divisionIndex, 0, 6)];
    const double factor = timingFactors[std::clamp (timingIndex, 0, 2)];
    // At 120 BPM, division 3 with factor 1.5 gives 500 * 0.5 * 1.5 = 375 ms.
    return 60000.0 / std::max (1.0, bpm) * beats * factor;
}

DelayTiming makeDelayTiming (const TimingSettings& s)
{
    DelayTiming timing;
    timing.left = channelTiming (s, 0, 0);
    // Time and repeats link independently; a linked one reads the left side's setting.
    timing.right = channelTiming (s, s.linkTime ? 0 : 1, s.linkRepeats ? 0 : 1);
    timing.pingPong = s.pingPong;
    timing.stereo = s.stereo;
    timing.spreadMs = spreadTimesMs[std::clamp (s.spreadIndex, 0, 2)];
    return timing;
}
