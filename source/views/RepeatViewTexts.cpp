/*
 * Turns the view's numbers into short texts, without keeping any state. The small formatters for
 * semitones, level, time, pan and tone each word one value, and header, hover, bubble and named
 * join such pieces into longer readouts. Values are rounded for display only, so a text can't be
 * turned back into the exact value.
 */
#include "RepeatViewTexts.h"

#include "engine/RepeatTone.h"

#include <cmath>

namespace RepeatViewTexts
{
juce::String semitones (int s)
{
    // juce::String writes a minus by itself but no plus; zero stays unsigned.
    return (s > 0 ? "+" : "") + juce::String (s) + " st";
}

juce::String channelSummary (const juce::String& label, ChannelTiming channel)
{
    const auto count = channel.capped() ? juce::String (channel.repeats) + " of " + juce::String (channel.asked) : juce::String (channel.repeats);
    return label + " " + count + " x " + juce::String (juce::roundToInt (channel.delayMs)) + " ms";
}

juce::String header (const DelayTiming& timing, const TapList& taps)
{
    // Tested before stereo, so ping-pong shows one total over all taps instead of a summary for
    // each side.
    if (taps.pingPong)
        return "Ping-pong  -  " + juce::String (taps.count) + " repeats";
    if (timing.stereo)
        return channelSummary ("L", timing.left) + "    " + channelSummary ("R", timing.right);
    return channelSummary ("", timing.left);
}

juce::String level (float value)
{
    // The floor of 0.0001 is -80 dB; it also keeps zero away from the logarithm. 0.5 reads "-6.0
    // dB".
    return value > 0.0001f ? juce::String (20.0 * std::log10 ((double) value), 1) + " dB" : juce::String ("off");
}

juce::String pitch (int step, int plays, bool stacked, bool pitchMode)
{
    if (stacked && pitchMode)
        return semitones (step) + " (plays " + semitones (plays) + ")";
    return semitones (plays);
}

juce::String hover (const RepeatTap& tap, double timeMs, float levelValue, const juce::String& laneText)
{
    return juce::String (tap.outChannel == 0 ? "L" : "R") + "  repeat " + juce::String (tap.index + 1) + "  -  "
         + juce::String (juce::roundToInt (timeMs)) + " ms  -  " + level (levelValue) + "  -  " + laneText;
}

juce::String pan (float position)
{
    // Rounded before the centre test, so 0.004 reads "C" and not "R 0"; -0.4 reads "L 40".
    const int percent = juce::roundToInt (std::abs (position) * 100.0f);
    if (percent == 0)
        return "C";
    return (position < 0.0f ? "L " : "R ") + juce::String (percent);
}

juce::String tone (float value)
{
    const float hz = toneCutoffHz (value);
    // A cutoff of zero or less stands for no filtering.
    if (hz <= 0.0f)
        return "flat";
    const auto frequency = hz >= 1000.0f ? juce::String (hz / 1000.0f, hz >= 10000.0f ? 0 : 1) + " kHz"
                                         : juce::String (juce::roundToInt (hz)) + " Hz";
    return (value < 0.0f ? "LP " : "HP ") + frequency;
}

juce::String time (double ms)
{
    if (ms < 1000.0)
        return juce::String (juce::roundToInt (ms)) + " ms";
    return juce::String (ms / 1000.0, 2) + " s";
}

juce::String bubble (int step, int plays, bool stacked)
{
    auto text = semitones (step);
    if (stacked && step != plays)
        text << "  (" << (plays > 0 ? "+" : "") << plays << ")";
    return text;
}
juce::String interval (int s)
{
    static const char* const within[] = { "unison",      "minor second", "major second", "minor third",
                                          "major third", "fourth",       "tritone",      "fifth",
                                          "minor sixth", "major sixth",  "minor seventh", "major seventh" };
    // The size is split into octaves and a remainder, and the sign only adds "down": 19 is one
    // octave and 7, "octave + fifth", and -5 is "fourth down". Sizes must stay below 36, as span
    // has no name beyond two octaves.
    const int apart = std::abs (s), octaves = apart / 12, rest = apart % 12;
    const juce::String span = octaves == 1 ? "octave" : "two octaves";
    const juce::String name = octaves == 0 ? juce::String (within[rest]) : rest == 0 ? span : span + " + " + within[rest];
    return s < 0 ? name + " down" : name;
}

juce::String named (int s)
{
    return semitones (s) + juce::String::fromUTF8 (" \xc2\xb7 ") + interval (s);
}
} // namespace RepeatViewTexts
