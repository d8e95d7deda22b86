#pragma once

#include <array>

// One heard repeat: where it sounds, which segment of which delay line holds it, which
// repeat feeds it, and the level, pitch, pan and tone the drawing gives it.
struct RepeatTap
{
    int outChannel = 0;
    int inChannel = 0;
    int leftSteps = 0;
    int rightSteps = 0;
    int rightChain = 0;
    int index = 0;
    int chainLength = 1;
    int lineChannel = 0;
    int segment = 0;
    int previous = -1;
    float position = 0.0f;
    float level = 0.0f;
    int pitch = 0;
    float pan = 0.0f;   // see RepeatPan.h: 0 on its own side
    float tone = 0.0f;  // see RepeatTone.h: 0 flat
    float spreadOffsetMs = 0.0f;
    float spreadDeltaMs = 0.0f;
};

constexpr int maxTaps = 128;

// The repeats of one block in list order: a repeat always comes after the one feeding it.
struct TapList
{
    std::array<RepeatTap, maxTaps> taps {};
    int count = 0;
    bool pingPong = false;

    const RepeatTap* begin() const { return taps.data(); }
    const RepeatTap* end() const { return taps.data() + count; }
};
