// A repeat's level, pitch, pan or tone typed into the field over its bar.
#include "RepeatView.h"

#include "RepeatEditing.h"
#include "RepeatViewTexts.h"
#include "TypedEntries.h"
#include "engine/CurveReading.h"

namespace
{
constexpr int fieldWidth = 84, fieldHeight = 24, fieldLift = 30;
} // namespace

// The field opens with the value worded as the readouts word it, and nothing is written until the
// commit callback runs applyTypedValue. An index outside the taps opens nothing.
void RepeatView::enterValue (int i)
{
    if (i < 0 || i >= taps.count)
        return;
    const auto geo = geometry();
    const auto typedOn = lane;
    const auto text = lane == RepeatLane::level   ? RepeatViewTexts::level (curveValueAt (curves[channelOf (i)], positionOf (i)))
                      : lane == RepeatLane::pitch ? RepeatViewTexts::semitones (stepOf (i))
                                                  : laneText (i);
    entryField.onCommit = [this, i, typedOn] (const juce::String& typed) { return applyTypedValue (i, typedOn, typed); };
    // Centred on the bar, its top 30 px above the value: for a bar at x 200 with its value at y
    // 100 the box spans x 158 to 242 and y 70 to 94. It is then moved back inside the view where
    // it would stick out.
    const auto area = juce::Rectangle<int> (juce::roundToInt (geo.tapX (i)) - fieldWidth / 2, juce::roundToInt (valueY (geo, i)) - fieldLift,
                                            fieldWidth, fieldHeight);
    entryField.openOver (area.constrainedWithin (getLocalBounds()), text);
}

juce::String RepeatView::applyTypedValue (int i, RepeatLane typedOn, const juce::String& text)
{
    // The taps may have been rebuilt or the page switched since the field opened; the text is then
    // dropped, with the same empty answer as after a success.
    if (i >= taps.count || lane != typedOn)
        return {};
    const auto typed = lane == RepeatLane::level   ? TypedEntries::level (text)
                       : lane == RepeatLane::pitch ? TypedEntries::semitones (text, minPitchStep, maxPitchStep)
                       : lane == RepeatLane::pan   ? TypedEntries::pan (text)
                                                   : TypedEntries::tone (text);
    if (! typed.value)
        return typed.refusal;
    const auto before = processor.storedShapes();
    // Has to be set before the writes below: writeChannel() returns it when the channels are not
    // linked.
    editChannel = channelOf (i);
    const auto& repeat = taps.taps[(size_t) i];
    if (lane == RepeatLane::pitch)
    {
        int work[pitchSlotCount];
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), work);
        // Slots go by the repeat's place in its own chain, not by i, which runs over the taps of
        // both chains.
        work[(size_t) repeat.index] = (int) *typed.value;
        processor.setPitch (work, writeChannel());
    }
    else if (lane == RepeatLane::level)
    {
        float work[curvePointCount];
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
        setCurvePoint (work, taps, i, *typed.value);
        processor.setCurve (work, writeChannel());
    }
    else
    {
        float work[pitchSlotCount];
        std::copy (laneValues (editChannel), laneValues (editChannel) + pitchSlotCount, work);
        // The typed value is in shown terms; the stored one also depends on the side the repeat
        // sounds on.
        work[(size_t) repeat.index] = storedLaneValue (lane, *typed.value, repeat.outChannel);
        writeLane (work, writeChannel());
    }
    processor.shapesEdited ("typed " + juce::String (laneName()), before);
    refresh();
    return {};
}
