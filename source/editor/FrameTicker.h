#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// Calls `tick` 60 times a second while `owner` lives. Once the owner is on a display, the ticks
// ride its vertical blank, the wake-up in which the window system already draws what changed:
// a window that woke for ticks of its own as well would wake about twice as often, and every
// wake-up costs the process a round trip between threads. Off screen, or where no blanks come,
// a timer of its own ticks instead.
class FrameTicker : private juce::Timer
{
public:
    FrameTicker (juce::Component& owner, std::function<void()> tick);

    static constexpr double ticksPerSecond = 60.0;

    // What a blank `sinceFirstMs` after the first of a run of blanks does, when `given` ticks
    // were owed before it: the ticks it runs, and the ticks owed up to it.
    struct BlankTicks
    {
        int run = 0;
        std::int64_t given = 0;
    };
    static BlankTicks ticksAtBlank (double sinceFirstMs, std::int64_t given);

private:
    void timerCallback() override;
    void onVBlank();

    std::function<void()> tick;
    juce::VBlankAttachment vblank;
    double lastBlankMs = 0.0;
    bool ridingBlanks = false;
    // Ticks are owed by the time since the blanks began, so a display at any rate gives 60 a second.
    double blanksBeganMs = 0.0;
    std::int64_t ticksGiven = 0;
};
