#pragma once

#include "engine/DelayTiming.h"

#include <juce_core/juce_core.h>

// The words the repeat view shows: its header line, the hover readout and the bubble.
namespace RepeatViewTexts
{
// "+3 st", "0 st", "-12 st".
juce::String semitones (int s);
// " 10 x 375 ms" for the mono header (empty label), "L 7 x 375 ms" for one side of the stereo one;
// "L 30 of 64 x 667 ms" where the 20 s tail plays fewer repeats than REPEATS asks for.
juce::String channelSummary (const juce::String& label, ChannelTiming channel);
// The header when nothing is hovered.
juce::String header (const DelayTiming& timing, const TapList& taps);
// "-6.0 dB", or "off" for a silent repeat.
juce::String level (float level);
// The pitch a repeat plays; on the pitch page with stacking on, also the step drawn for it.
juce::String pitch (int step, int plays, bool stacked, bool pitchMode);
// "L  repeat 2  -  750 ms  -  -6.0 dB  -  0 st": the last piece is the pitch, or on the PAN and
// TONE pages the pan or tone.
juce::String hover (const RepeatTap& tap, double timeMs, float level, const juce::String& laneText);
// A position heard: "L 40", "C", "R 100" (percent of the way from the centre).
juce::String pan (float position);
// A tone: "LP 2.2 kHz" (dark), "flat", "HP 200 Hz" (thin).
juce::String tone (float tone);
// "375 ms", "1.50 s".
juce::String time (double ms);
// The drawn step, and the stacked pitch in brackets when it differs.
juce::String bubble (int step, int plays, bool stacked);
// The interval a pitch stands at from the dry one: "fifth", "octave + major third", "fourth
// down", "two octaves", "unison".
juce::String interval (int semitones);
// "+7 st · fifth".
juce::String named (int semitones);
} // namespace RepeatViewTexts
