#include "DelayTiming.h"
#include "CurveReading.h"

#include <algorithm>
#include <cmath>

namespace
{
struct ChainSource
{
    const float* curve;
    const int* pitch;
};

void fillTap (RepeatTap& tap, const ChainSource& source, int pitchSlot, int stackedOn, bool stack)
{
    tap.position = chainPosition (tap.index, tap.chainLength);
    tap.level = curveValueAt (source.curve, tap.position);

    int pitch = source.pitch != nullptr ? source.pitch[pitchSlot] : 0;
    if (stack && tap.index >= 1)
        pitch += stackedOn;
    tap.pitch = std::clamp (pitch, -24, 24);
}

// Ping-pong plays one chain that alternates sides; the first repeat that would sound after
// the 20-second tail and all later ones are dropped (the last one is checked too).
int pingPongLength (const DelayTiming& t)
{
    int length = (t.left.repeats + t.right.repeats + 1) / 2;
    for (int v = 1; v < length; ++v)
        if ((v + 2) / 2 * t.left.delayMs + (v + 1) / 2 * t.right.delayMs > maxTailMs)
        {
            length = v;
            break;
        }
    return length;
}

void addPingPong (TapList& list, const DelayTiming& t, ChainSource left, ChainSource right, bool stack)
{
    const int length = pingPongLength (t);
    for (int i = 0; i < length; ++i)
    {
        auto& tap = list.taps[(size_t) list.count++];
        tap.outChannel = i % 2;
        tap.inChannel = 0;
        tap.leftSteps = (i + 2) / 2;
        tap.rightSteps = (i + 1) / 2;
        tap.rightChain = 0;
        tap.index = i;
        tap.chainLength = length;
        tap.lineChannel = i % 2;
        tap.segment = i / 2;
        tap.previous = i - 1;
        const int stackedOn = i > 0 ? list.taps[(size_t) i - 1].pitch : 0;
        fillTap (tap, i % 2 == 0 ? left : right, i, stackedOn, stack);
    }
}

void addChain (TapList& list, int channel, int repeats, ChainSource source, bool stack)
{
    const int first = list.count;
    for (int i = 0; i < repeats; ++i)
    {
        auto& tap = list.taps[(size_t) list.count++];
        tap.outChannel = channel;
        tap.inChannel = channel;
        tap.leftSteps = channel == 0 ? i + 1 : 0;
        tap.rightSteps = channel == 1 ? i + 1 : 0;
        tap.rightChain = channel;
        tap.index = i;
        tap.chainLength = repeats;
        tap.lineChannel = channel;
        tap.segment = i;
        tap.previous = i > 0 ? first + i - 1 : -1;
        const int stackedOn = i > 0 ? list.taps[(size_t) (first + i - 1)].pitch : 0;
        fillTap (tap, source, i, stackedOn, stack);
    }
}

// The shortest time a delay segment may be given: two samples at any rate down to 20 kHz, so
// the engine never has to clamp a segment and the repeats play at the times shown.
constexpr double shortestSegmentMs = 0.1;

// Normal mode: each repeat moves one more spread step away from the centre, left earlier,
// right later; the first two of a chain share the first step. A left step never exceeds the
// left delay, so the left repeats stay in order even with the shortest delays.
//
// Ping-pong: one chain alternates sides, so growing offsets would soon pull a left repeat in
// front of the right one before it. Instead the left repeats sound half a step early and the
// right ones half a step late: the sides stand one step apart all along the tail, and each
// segment's delay moves by at most one step.
void applySpread (TapList& list, const DelayTiming& t)
{
    // The longest step that keeps every left segment at least the shortest one long.
    const double leftStep = std::min (t.spreadMs, std::max (0.0, t.left.delayMs - shortestSegmentMs));
    for (int i = 0; i < list.count; ++i)
    {
        auto& tap = list.taps[(size_t) i];
        const bool left = tap.outChannel == 0;
        const double offset = list.pingPong ? 0.5 * leftStep : std::max (tap.index, 1) * (left ? leftStep : t.spreadMs);
        tap.spreadOffsetMs = (float) (left ? -offset : offset);
        const float before = tap.previous >= 0 ? list.taps[(size_t) tap.previous].spreadOffsetMs : 0.0f;
        tap.spreadDeltaMs = tap.spreadOffsetMs - before;
    }
}
} // namespace

TapList DelayTiming::buildTaps (const float* leftCurve, const float* rightCurve,
                                const int* leftPitch, const int* rightPitch, bool stackPitch) const
{
    const ChainSource leftSource { leftCurve, leftPitch };
    const ChainSource rightSource { rightCurve != nullptr ? rightCurve : leftCurve,
                              rightPitch != nullptr ? rightPitch : leftPitch };

    TapList list;
    list.pingPong = pingPong && stereo;

    if (list.pingPong)
        addPingPong (list, *this, leftSource, rightSource, stackPitch);
    else
    {
        addChain (list, 0, std::clamp (left.repeats, 1, maxRepeatsPerChannel), leftSource, stackPitch);
        if (stereo)
            addChain (list, 1, std::clamp (right.repeats, 1, maxRepeatsPerChannel), rightSource, stackPitch);
    }

    if (spreadMs > 0.0 && stereo)
        applySpread (list, *this);

    return list;
}

double DelayTiming::displaySpanMs() const
{
    const std::array<float, 128> silent {};
    const auto taps = buildTaps (silent.data(), nullptr, nullptr, nullptr, false);

    double last = 0.0;
    for (const auto& tap : taps)
        last = std::max (last, repeatTimeMs (tap));

    const double halfDelay = 0.5 * (stereo ? std::min (left.delayMs, right.delayMs) : left.delayMs);
    return last + halfDelay;
}

void assignLanes (TapList& taps, const float* leftPan, const float* rightPan, const float* leftTone, const float* rightTone) noexcept
{
    const float* pans[2] = { leftPan, rightPan != nullptr ? rightPan : leftPan };
    const float* tones[2] = { leftTone, rightTone != nullptr ? rightTone : leftTone };
    for (int i = 0; i < taps.count; ++i)
    {
        auto& tap = taps.taps[(size_t) i];
        // A ping-pong tail's repeats alternate between the drawings as they alternate sides.
        const int channel = tap.outChannel;
        const int slot = std::clamp (tap.index, 0, maxRepeatsPerChannel - 1);
        tap.pan = pans[channel] != nullptr ? std::clamp (pans[channel][slot], 0.0f, 1.0f) : 0.0f;
        tap.tone = tones[channel] != nullptr ? std::clamp (tones[channel][slot], -1.0f, 1.0f) : 0.0f;
    }
}
