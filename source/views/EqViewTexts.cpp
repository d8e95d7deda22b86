/*
 * Turns band settings and grid values into display strings; nothing here keeps state, and the band
 * readout is built from the type and frequency helpers.
 */
#include "EqViewTexts.h"

#include "EqGeometry.h"

namespace EqViewTexts
{
juce::String frequencyGrid (double hz)
{
    // The cast drops any fraction of a kilohertz, so this suits whole-kilohertz grid lines: 1500
    // would read "1k".
    return hz < 1000.0 ? juce::String ((int) hz) : juce::String ((int) (hz / 1000.0)) + "k";
}

juce::String gainGrid (int db)
{
    return (db > 0 ? "+" : "") + juce::String (db) + " dB";
}

juce::String header (int section, bool sectionOn)
{
    return juce::String (section == 0 ? "PRE EQ  -  into the repeats" : "POST EQ  -  on the repeats")
         + (sectionOn ? "" : "  (off)");
}

juce::String frequency (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    return juce::String (hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";
}

juce::String typeName (int type)
{
    static const char* const names[] { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" };
    // An index outside 0 to 7 gives an empty name instead of reading past the table.
    return type >= 0 && type < 8 ? names[type] : "";
}

juce::String band (const EqBand& b, double sampleRate)
{
    auto text = typeName (b.type) + "  " + frequency (b.freq);
    if (isGainBearing (b.type))
        text << "  " << (b.gain > 0.0f ? "+" : "") << juce::String (b.gain, 1) << " dB";
    // Limited before the shift, so the text stays within 6, 12, 24 or 48 dB/oct; slope 2 gives 6
    // << 2 = 24.
    const int slope = juce::jlimit (0, 3, b.slope);
    if (isCut (b.type))
        text << "  " << (6 << slope) << " dB/oct";
    // A 6 dB/oct cut is first order and has no resonance, so its Q is left out.
    if (! (isCut (b.type) && slope == 0))
        text << "  Q " << juce::String (b.q, 2);
    if (b.freq >= 0.5 * sampleRate)
        text << "  (above " << frequency (0.5 * sampleRate) << " at this rate)";
    return text;
}
} // namespace EqViewTexts
