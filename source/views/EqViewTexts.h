#pragma once

#include "engine/eq/EqBand.h"

#include <juce_core/juce_core.h>

// The words the EQ view shows: grid labels, its header and the readout of a band.
namespace EqViewTexts
{
// "20", "500", "1k", "20k".
juce::String frequencyGrid (double hz);
// "+6 dB", "0 dB", "-18 dB".
juce::String gainGrid (int db);
// "PRE EQ  -  into the repeats", with "  (off)" when the section is switched off.
juce::String header (int section, bool sectionOn);
// "250 Hz", "1.00 kHz", "12.0 kHz".
juce::String frequency (double hz);
// "Bell  1.00 kHz  +3.0 dB  Q 0.71"; a band above half the sample rate says that the rate
// plays it at its limit: "Bell  12.0 kHz  +3.0 dB  Q 0.71  (above 4.00 kHz at this rate)".
juce::String band (const EqBand& band, double sampleRate);
// "Bell", "Low Shelf", ... by type index.
juce::String typeName (int type);
} // namespace EqViewTexts
