#pragma once

#include <juce_core/juce_core.h>

// Bands per equaliser section; the sections are "pre" (0) and "post" (1).
constexpr int numEqBands = 6;
constexpr int numEqSections = 2;

// "pre1On", "post6Slope": section prefix, one-based band number, suffix.
juce::String eqParamId (int section, int bandIndex, const juce::String& suffix);

// The six per-band suffixes in the order the host lists them.
const juce::StringArray& eqBandSuffixes();
