#pragma once

#include "look/Palette.h"
#include "processor/LevelMeters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The meters beside the scope: each channel's peak going in (IN) and coming out (OUT) on a
// -48 to 0 dB scale, falling 24 dB a second after a peak, and over each output a clip lamp that
// stays lit two seconds after a peak at or over full scale. It repaints only when what it shows
// moves.
class MeterStrip : public juce::Component
{
public:
    static constexpr float floorDb = -48.0f;
    static constexpr float fallDbPerSecond = 24.0f;
    static constexpr double clipHoldMs = 2000.0;

    MeterStrip();

    // One editor tick: what the processor measured since the last, at `nowMs`.
    void show (const LevelMeters::Reading& reading, double nowMs);
    void paint (juce::Graphics& g) override;

    float inputDb (int channel) const { return shownIn[(size_t) channel]; }
    float outputDb (int channel) const { return shownOut[(size_t) channel]; }
    bool clipped (int channel) const { return clipLit[(size_t) channel]; }

    juce::Colour accent = Palette::accentTape;

private:
    std::array<float, 2> shownIn, shownOut;
    std::array<double, 2> clipUntilMs {};
    std::array<bool, 2> clipLit {};
    double lastMs = -1.0;
};
