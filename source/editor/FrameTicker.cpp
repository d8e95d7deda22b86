#include "FrameTicker.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int ownTickMs = 16;
// While the blanks come, the timer only checks now and then that they still do.
constexpr int watchMs = 250;
// Blanks that stop for this long (a window moved off every display, a host that holds them)
// hand the ticks back to the timer.
constexpr double blanksLostMs = 100.0;
// After a stall the ticks owed are not all run at once; three keep up with a display as slow
// as 30 Hz, where each blank owes two.
constexpr std::int64_t mostTicksPerBlank = 3;
} // namespace

FrameTicker::FrameTicker (juce::Component& owner, std::function<void()> tickToCall)
    : tick (std::move (tickToCall)), vblank (&owner, [this] { onVBlank(); })
{
    startTimer (ownTickMs);
}

void FrameTicker::onVBlank()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    lastBlankMs = now;
    if (! ridingBlanks)
    {
        ridingBlanks = true;
        blanksBeganMs = now;
        ticksGiven = 0;
        startTimer (watchMs);
    }
    const auto due = ticksAtBlank (now - blanksBeganMs, ticksGiven);
    ticksGiven = due.given;
    for (int i = 0; i < due.run; ++i)
        tick();
}

FrameTicker::BlankTicks FrameTicker::ticksAtBlank (double sinceFirstMs, std::int64_t given)
{
    const auto owedByNow = (std::int64_t) std::floor (sinceFirstMs * ticksPerSecond / 1000.0) + 1;
    const auto owed = std::max<std::int64_t> (owedByNow - given, 0);
    return { (int) std::min (owed, mostTicksPerBlank), given + owed };
}

void FrameTicker::timerCallback()
{
    if (ridingBlanks && juce::Time::getMillisecondCounterHiRes() - lastBlankMs < blanksLostMs)
        return;
    if (ridingBlanks)
    {
        ridingBlanks = false;
        startTimer (ownTickMs);
    }
    tick();
}
