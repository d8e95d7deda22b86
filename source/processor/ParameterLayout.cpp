#include "MirvaneProcessor.h"
#include "files/NumberText.h"

#include <cmath>
#include <memory>
#include <optional>

juce::String eqParamId (int section, int bandIndex, const juce::String& suffix)
{
    // Section 0 gives "pre" and any other value "post"; the band number is shifted by one, so (1,
    // 5, "Slope") yields "post6Slope".
    return juce::String (section == 0 ? "pre" : "post") + juce::String (bandIndex + 1) + suffix;
}

const juce::StringArray& eqBandSuffixes()
{
    // Built on the first call and shared afterwards, so callers may keep the returned reference.
    static const juce::StringArray suffixes { "On", "Type", "Freq", "Gain", "Q", "Slope" };
    return suffixes;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;

// The second member is JUCE's version hint, which Audio Unit hosts rely on to order parameters
// across plugin versions.
juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

// A value typed or sent by a host as text is read by our own reader. Text that holds no finite
// number ("nan", "inf", "", "abc") names no value, and the parameter stays where it is: the
// conversion answers with its current value, the one answer that changes nothing.
std::unique_ptr<juce::AudioParameterFloat> makeNumber (const juce::String& id, const juce::String& name,
                                                       juce::NormalisableRange<float> range, float defaultValue,
                                                       FloatAttributes attributes = {})
{
    auto self = std::make_shared<const juce::AudioParameterFloat*> (nullptr);
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, range, defaultValue, attributes.withValueFromStringFunction ([self, defaultValue] (const juce::String& text) {
            return (float) NumberText::readOr (text, *self != nullptr ? (*self)->get() : defaultValue);
        }));
    *self = parameter.get();
    return parameter;
}

// Frequency and Q sweep decades, so a knob or host slider moves them geometrically.
// Single precision on purpose: the host's proportions must map to the same values everywhere.
juce::NormalisableRange<float> logRange (float start, float end)
{
    // The lambdas convert from a 0 to 1 proportion, convert back, and snap. Halfway through 10 to
    // 30000 gives 10 * sqrt(3000), about 548 Hz. Both ends must be above zero for the ratio and
    // logarithm to exist. The proportion is clamped because rounding can push it just past 0 or 1,
    // and snapping only clamps, so the range has no step.
    return { start, end,
             [] (float s, float e, float p) { return s * std::pow (e / s, p); },
             [] (float s, float e, float v) { return juce::jlimit (0.0f, 1.0f, std::log (v / s) / std::log (e / s)); },
             [] (float s, float e, float v) { return juce::jlimit (s, e, v); } };
}

std::optional<bool> switchFromText (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "yes" || word == "true")
        return true;
    if (word == "off" || word == "no" || word == "false")
        return false;
    if (const auto number = NumberText::read (text))
        return *number != 0.0;
    return std::nullopt;
}

// A switch read from text as JUCE reads it ("on", "yes", "true" and their opposites), but a
// number through our reader (JUCE's own overflows on a long one); other text keeps it as it is.
void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    auto self = std::make_shared<const juce::AudioParameterBool*> (nullptr);
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        pid (id), name, defaultValue, juce::AudioParameterBoolAttributes().withValueFromStringFunction ([self, defaultValue] (const juce::String& text) {
            return switchFromText (text).value_or (*self != nullptr ? (*self)->get() : defaultValue);
        }));
    *self = parameter.get();
    layout.add (std::move (parameter));
}

// A choice is read by its name; text that names none keeps the choice as it is.
void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    auto self = std::make_shared<const juce::AudioParameterChoice*> (nullptr);
    auto parameter = std::make_unique<juce::AudioParameterChoice> (
        pid (id), name, choices, defaultIndex,
        juce::AudioParameterChoiceAttributes().withValueFromStringFunction ([self, choices, defaultIndex] (const juce::String& text) {
            const int index = choices.indexOf (text.trim(), true);
            return index >= 0 ? index : *self != nullptr ? (*self)->getIndex() : defaultIndex;
        }));
    *self = parameter.get();
    layout.add (std::move (parameter));
}

void addPercent (Layout& layout, const juce::String& id, const juce::String& name, float maximum, float defaultValue)
{
    layout.add (makeNumber (id, name, juce::NormalisableRange<float> (0.0f, maximum, 0.1f, 1.0f), defaultValue,
                            FloatAttributes().withLabel ("%")));
}

FloatAttributes repeatText()
{
    return FloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " rep"; });
}

void addChannel (Layout& layout, const juce::String& side)
{
    layout.add (makeNumber ("time" + side, "Delay " + side, juce::NormalisableRange<float> (1.0f, 2000.0f, 1.0f, 0.4f), 375.0f,
                            FloatAttributes().withLabel ("ms")));
    addChoice (layout, "division" + side, "Division " + side,
               { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" }, 3);
    layout.add (makeNumber ("repeats" + side, "Repeats " + side, juce::NormalisableRange<float> (1.0f, 64.0f, 1.0f, 0.45f), 7.0f,
                            repeatText()));
}

// Bands start 1.4 octaves apart from 100 Hz, spread evenly on a log scale.
float defaultBandFrequency (int bandIndex)
{
    // Band 0 gives 100 Hz, band 1 about 264 Hz and band 5 100 * 2^7 = 12800 Hz, so six bands stay
    // inside the 10 to 30000 Hz range.
    return (float) (100.0 * std::pow (2.0, 1.4 * bandIndex));
}

void addEqSection (Layout& layout, int section)
{
    const juce::String prefix = section == 0 ? "pre" : "post";
    const juce::String sectionName = section == 0 ? "Pre EQ" : "Post EQ";
    addBool (layout, prefix + "On", sectionName, true);

    for (int band = 0; band < numEqBands; ++band)
    {
        const auto id = [&] (const char* suffix) { return eqParamId (section, band, suffix); };
        const auto name = [&] (const char* suffix) { return sectionName + " " + juce::String (band + 1) + " " + suffix; };

        addBool (layout, id ("On"), name ("On"), false);
        addChoice (layout, id ("Type"), name ("Type"),
                   { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" }, 0);
        layout.add (makeNumber (id ("Freq"), name ("Freq"), logRange (10.0f, 30000.0f), defaultBandFrequency (band),
                                FloatAttributes().withLabel ("Hz")));
        layout.add (makeNumber (id ("Gain"), name ("Gain"), juce::NormalisableRange<float> (-30.0f, 30.0f, 0.01f, 1.0f), 0.0f,
                                FloatAttributes().withLabel ("dB")));
        layout.add (makeNumber (id ("Q"), name ("Q"), logRange (0.025f, 40.0f), 1.0f));
        addChoice (layout, id ("Slope"), name ("Slope"), { "6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct" }, 2);
    }
}
// How the repeats move: a swing of the read position by up to "modDepth" cents of pitch, at a
// free rate in Hz or (with SYNC on) once a note value, the right side "modPhase" degrees behind
// the left; "modDrift" lets the later repeats add swings of their own. Depth 0, the default,
// is the sound from before there was a MOD section.
void addModulation (Layout& layout)
{
    layout.add (makeNumber ("modRate", "Mod Rate", logRange (0.05f, 10.0f), 0.8f,
                            FloatAttributes().withLabel ("Hz").withStringFromValueFunction ([] (float v, int) {
                                return juce::String (v, v < 1.0f ? 2 : 1) + " Hz";
                            })));
    addChoice (layout, "modDivision", "Mod Division", { "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16" }, 3);
    layout.add (makeNumber ("modDepth", "Mod Depth", juce::NormalisableRange<float> (0.0f, 50.0f, 0.1f, 0.6f), 0.0f,
                            FloatAttributes().withLabel ("ct").withStringFromValueFunction ([] (float v, int) {
                                return juce::String (v, 1) + " ct";
                            })));
    addChoice (layout, "modShape", "Mod Shape", { "Sine", "Triangle", "Random" }, 0);
    layout.add (makeNumber ("modPhase", "Mod Phase", juce::NormalisableRange<float> (0.0f, 180.0f, 1.0f), 90.0f,
                            FloatAttributes().withLabel (juce::String::fromUTF8 ("\xc2\xb0")).withStringFromValueFunction ([] (float v, int) {
                                return juce::String (juce::roundToInt (v)) + juce::String::fromUTF8 ("\xc2\xb0");
                            })));
    addPercent (layout, "modDrift", "Mod Drift", 100.0f, 0.0f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MirvaneProcessor::createLayout()
{
    Layout layout;

    addChoice (layout, "mode", "Mode", { "Tape", "Analog", "Digital" }, 0);
    addBool (layout, "sync", "Sync", true);
    addChoice (layout, "timing", "Timing", { "Straight", "Dotted", "Triplet" }, 1);
    addBool (layout, "linkTime", "Link Delay", true);
    addBool (layout, "linkFeedback", "Link Repeats", true);
    addBool (layout, "linkShape", "Link Shape", true);

    addChannel (layout, "L");
    addChannel (layout, "R");

    addBool (layout, "pingPong", "Ping Pong", false);
    addPercent (layout, "color", "Color", 100.0f, 0.0f);
    addPercent (layout, "width", "Width", 200.0f, 100.0f);
    addChoice (layout, "spread", "Spread Type", { "0", "1", "2" }, 0);
    addBool (layout, "imager", "Imager", false);
    addBool (layout, "stackPitch", "Stack Pitch", false);
    addPercent (layout, "drive", "Drive", 100.0f, 0.0f);

    addEqSection (layout, 0);
    addEqSection (layout, 1);

    addPercent (layout, "duck", "Duck", 100.0f, 0.0f);
    addPercent (layout, "mix", "Mix", 100.0f, 35.0f);

    // The tempo SYNC plays at without a host's (the Standalone, a stopped or tempo-less host);
    // 120, the tempo such a sound played at before it could be set.
    layout.add (makeNumber ("tempo", "Tempo", juce::NormalisableRange<float> (20.0f, 300.0f, 0.01f), 120.0f,
                            FloatAttributes().withLabel ("BPM").withStringFromValueFunction ([] (float v, int) {
                                return juce::String (v, 1) + " BPM";
                            })));

    addModulation (layout);
    return layout;
}
