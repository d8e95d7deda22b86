// An EQ band's frequency, gain or Q typed into the field at its handle.
#include "EqView.h"

#include "TypedEntries.h"

namespace
{
// The lift exceeds the height by 10, so a field that isn't pushed back by the view's edge ends 10
// pixels above the handle's centre.
constexpr int fieldWidth = 92, fieldHeight = 24, fieldLift = 34;
constexpr float lowestHz = 10.0f, highestHz = 30000.0f, mostGainDb = 30.0f, lowestQ = 0.025f, highestQ = 40.0f;

juce::String shownValue (const EqBand& band, const juce::String& suffix)
{
    // The choice is made before rounding: 999.7 shows as "1000 Hz", 1000 as "1.00 kHz".
    if (suffix == "Freq")
        return band.freq >= 1000.0f ? juce::String (band.freq / 1000.0f, 2) + " kHz" : juce::String (juce::roundToInt (band.freq)) + " Hz";
    if (suffix == "Gain")
        return juce::String (band.gain, 1) + " dB";
    return juce::String (band.q, 2);
}
} // namespace

void EqView::enterValue (int b, const juce::String& suffix)
{
    if (b < 0 || b >= (int) bands.size())
        return;
    const auto geo = geometry();
    const auto& band = bands[(size_t) b];
    const int x = juce::roundToInt (geo.freqToX (band.freq)), y = juce::roundToInt (geo.gainToY (band.gain));
    // Runs after this method has returned, so b and suffix are captured by value.
    entryField.onCommit = [this, b, suffix] (const juce::String& typed) { return applyTypedValue (b, suffix, typed); };
    const auto area = juce::Rectangle<int> (x - fieldWidth / 2, y - fieldLift, fieldWidth, fieldHeight);
    entryField.openOver (area.constrainedWithin (getLocalBounds()), shownValue (band, suffix));
}

juce::String EqView::applyTypedValue (int b, const juce::String& suffix, const juce::String& text)
{
    // Any suffix other than "Freq" and "Gain" takes the Q limits.
    const auto typed = suffix == "Freq"   ? TypedEntries::frequency (text, lowestHz, highestHz)
                       : suffix == "Gain" ? TypedEntries::number (text, -mostGainDb, mostGainDb)
                                          : TypedEntries::number (text, lowestQ, highestQ);
    // A refused entry leaves the parameter and the undo history untouched; the text goes back to
    // the field.
    if (! typed.value)
        return typed.refusal;
    // Opened before the write and alive until return, so the change falls inside it. Band 0's gain
    // is named "gain of band 1".
    const EditHistory::ScopedStep step (processor.history, suffix.toLowerCase() + " of band " + juce::String (b + 1));
    setBandParam (b, suffix, *typed.value);
    rereadBands();
    return {};
}
