/*
 * Writes and reads the drawn shapes, which are stored as atomics for two channels. The setters
 * bring each value into its legal range before storing it. Each element is atomic by itself, not
 * the drawing as a whole, so a reader during a write may see old and new points mixed. For an
 * undoable edit, the stored shapes are taken first, then written, then passed to the function that
 * compares and records them.
 */
#include "MirvaneProcessor.h"
#include "PitchSnap.h"

#include <cmath>

namespace
{
// Which stored channels a setter's channel argument selects.
bool writesChannel (int argument, int channel) noexcept
{
    // A negative argument selects both channels, 0 or 1 just that one, and a larger number none.
    return argument < 0 || argument == channel;
}

// A damaged state can carry a non-number; it must never reach the engine.
float legalLevel (float value) noexcept
{
    // NaN is tested first because its comparisons are all false and it would pass through the
    // clamp. Infinities clamp to 0 or 1.
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}

int readChannel (int channel) noexcept
{
    // Here -1 means the left channel, not both as it does for the setters.
    return juce::jlimit (0, 1, channel);
}
} // namespace

void MirvaneProcessor::setCurve (const float* values, int channel)
{
    for (int c = 0; c < 2; ++c)
        if (writesChannel (channel, c))
            for (int i = 0; i < curvePointCount; ++i)
                levelCurves[c][i].exchange (legalLevel (values[i]));
}

void MirvaneProcessor::setPitch (const int* values, int channel)
{
    for (int c = 0; c < 2; ++c)
        if (writesChannel (channel, c))
            for (int i = 0; i < pitchSlotCount; ++i)
                pitchSteps[c][i].exchange (juce::jlimit (minPitchStep, maxPitchStep, values[i]));
}

void MirvaneProcessor::setLane (StoredLanes& lanes, const float* values, int channel, float lowest)
{
    // A NaN becomes 0, which is legal in both ranges used: 0 to 1 for pan, -1 to 1 for tone.
    for (int c = 0; c < 2; ++c)
        if (writesChannel (channel, c))
            for (int i = 0; i < pitchSlotCount; ++i)
                lanes[c][i].exchange (std::isnan (values[i]) ? 0.0f : juce::jlimit (lowest, 1.0f, values[i]));
}

void MirvaneProcessor::setPan (const float* values, int channel)
{
    setLane (panLanes, values, channel, 0.0f);
}

void MirvaneProcessor::setTone (const float* values, int channel)
{
    setLane (toneLanes, values, channel, -1.0f);
}

LevelCurve MirvaneProcessor::getCurve (int channel) const
{
    LevelCurve curve {};
    for (int i = 0; i < curvePointCount; ++i)
        curve[(std::size_t) i] = legalLevel (levelCurves[readChannel (channel)][i].load());
    return curve;
}

PitchSteps MirvaneProcessor::getPitch (int channel) const
{
    PitchSteps steps {};
    for (int i = 0; i < pitchSlotCount; ++i)
        steps[(std::size_t) i] = juce::jlimit (minPitchStep, maxPitchStep, pitchSteps[readChannel (channel)][i].load());
    return steps;
}

ShapeSnapshot MirvaneProcessor::linkedShapes() const
{
    // The switch is read once for the whole snapshot, so a toggle meanwhile cannot link one lane
    // and leave another apart.
    return readLinkedShapes (levelCurves, pitchSteps, panLanes, toneLanes, isOn (params.linkShape));
}

ShapeSnapshot MirvaneProcessor::storedShapes() const
{
    // Ignores the link, so a right drawing that is not heard still counts in undo steps and preset
    // comparisons.
    return readLinkedShapes (levelCurves, pitchSteps, panLanes, toneLanes, false);
}

void MirvaneProcessor::shapesEdited (const juce::String& stepName, const ShapeSnapshot& before, int answersParameter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto after = storedShapes();
    // A stroke that ends where it began adds no undo step and leaves the host alone.
    if (after == before)
        return;
    history.recordShapes (stepName, before, after, answersParameter);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void MirvaneProcessor::setPitchSnap (int set)
{
    const int valid = set >= 0 && set < PitchSnap::setCount ? set : PitchSnap::chromatic;
    // `exchange` hands back the former set, so choosing the current one again does not mark the
    // project as changed.
    if (snapSet.exchange (valid) != valid)
        updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}
