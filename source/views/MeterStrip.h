#pragma once

#include "look/Palette.h"
#include "processor/LevelMeters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The meters beside the scope: each channel's peak going in (IN) and coming out (OUT) on a
// -48 to 0 dB scale, falling 24 dB a second after a peak, with a line that holds each peak for
// 1.5 s, and over each output a clip lamp lit by a peak at or over full scale until a click on
// the meters clears it. It repaints only when what it shows moves, at most 30 times a second
// (every other editor tick).
class MeterStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float floorDb = -48.0f;
    static constexpr float fallDbPerSecond = 24.0f;
    static constexpr double peakHoldMs = 1500.0;

    MeterStrip();

    // One editor tick: what the processor measured since the last, at `nowMs`.
    void show (const LevelMeters::Reading& reading, double nowMs);
    void paint (juce::Graphics& g) override;
    // A click clears the clip lamps.
    void mouseDown (const juce::MouseEvent& e) override;

    float inputDb (int channel) const { return shownIn[(size_t) channel]; }
    float outputDb (int channel) const { return shownOut[(size_t) channel]; }
    float heldInputDb (int channel) const { return held[(size_t) channel].db; }
    float heldOutputDb (int channel) const { return held[2 + (size_t) channel].db; }
    bool clipped (int channel) const { return clipLit[(size_t) channel]; }

    juce::Colour accent = Palette::accentTape;

private:
    struct Hold
    {
        float db;
        double untilMs;
    };
    // Follows one bar's hold line: a new peak holds, an old one falls with the bar.
    static void follow (Hold& hold, float shownDb, double nowMs);

    std::array<float, 2> shownIn, shownOut;
    std::array<Hold, 4> held;  // the inputs', then the outputs'
    std::array<bool, 2> clipLit {};
    double lastMs = -1.0;
    bool repaintDue = false;
    int ticks = 0;
};
