// A repeat's level or pitch typed into the field over its bar.
#include "RepeatView.h"

#include "RepeatEditing.h"
#include "RepeatViewTexts.h"
#include "TypedEntries.h"
#include "engine/CurveReading.h"

namespace
{
constexpr int fieldWidth = 84, fieldHeight = 24, fieldLift = 30;
} // namespace

void RepeatView::enterValue (int i)
{
    if (i < 0 || i >= taps.count)
        return;
    const auto geo = geometry();
    const bool pitch = pitchMode;
    const float level = curveValueAt (curves[channelOf (i)], positionOf (i));
    const float y = pitch ? geo.pitchY (stepOf (i)) : geo.levelY (level);
    const auto text = pitch ? RepeatViewTexts::semitones (stepOf (i)) : RepeatViewTexts::level (level);
    entryField.onCommit = [this, i, pitch] (const juce::String& typed) { return applyTypedValue (i, pitch, typed); };
    const auto area = juce::Rectangle<int> (juce::roundToInt (geo.tapX (i)) - fieldWidth / 2, juce::roundToInt (y) - fieldLift, fieldWidth, fieldHeight);
    entryField.openOver (area.constrainedWithin (getLocalBounds()), text);
}

juce::String RepeatView::applyTypedValue (int i, bool pitch, const juce::String& text)
{
    if (i >= taps.count || pitchMode != pitch)
        return {};
    const auto typed = pitch ? TypedEntries::semitones (text, minPitchStep, maxPitchStep) : TypedEntries::level (text);
    if (! typed.value)
        return typed.refusal;
    const auto before = processor.storedShapes();
    editChannel = channelOf (i);
    if (pitch)
    {
        int work[pitchSlotCount];
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), work);
        work[(size_t) taps.taps[(size_t) i].index] = (int) *typed.value;
        processor.setPitch (work, writeChannel());
    }
    else
    {
        float work[curvePointCount];
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
        setCurvePoint (work, taps, i, *typed.value);
        processor.setCurve (work, writeChannel());
    }
    processor.shapesEdited (pitch ? "typed pitch" : "typed level", before);
    refresh();
    return {};
}
