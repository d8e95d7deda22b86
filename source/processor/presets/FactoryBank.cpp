/*
 * Builds the factory presets on first use and hands out the same list from then on. makeBank
 * combines a settings list from synced or free, often extended with extra entries or EQ bands,
 * with a level curve and pitch steps. The sound helper writes these in the form of a saved state,
 * PARAM children plus curve and pitch attributes, which is what loadPreset reads. Parameters a
 * preset leaves out take their defaults there, so changing a default in createLayout also changes
 * presets that don't name it.
 */
#include "FactoryBank.h"

#include "processor/CurvePreset.h"

#include <cmath>
#include <functional>

namespace
{
using Settings = std::vector<std::pair<juce::String, float>>;

// Choice indices as the parameters number them.
constexpr float tape = 0, analog = 1, digital = 2;
constexpr float straight = 0, dotted = 1, triplet = 2;
// These follow the order of the division list in createLayout, where index 0 is "1/64"; d8 = 3 is
// "1/8".
constexpr float d32 = 1, d16 = 2, d8 = 3, d4 = 4;
constexpr float bell = 0, lowCut = 3, highCut = 4, bandPass = 6;

// A level for each repeat of a chain of levels.size() repeats: every curve point takes the level
// of the repeat nearest to it, so each repeat plays exactly its own.
LevelCurve perRepeat (const std::vector<float>& levels)
{
    // The list must hold at least one level, because the loop reads levels[0] even when there is
    // nothing to spread.
    LevelCurve curve {};
    const int last = (int) levels.size() - 1;
    for (int j = 0; j < curvePointCount; ++j)
    {
        // The place along the curve is scaled to 0..last and rounded. With two levels, points
        // before the middle round to 0 and take the first level, and those from the middle on take
        // the second.
        const int repeat = last > 0 ? (int) std::lround ((double) j / (curvePointCount - 1) * last) : 0;
        curve[(size_t) j] = levels[(size_t) repeat];
    }
    return curve;
}

// A smooth shape along the whole tail: f of the place along it (0 first repeat, 1 last).
LevelCurve along (const std::function<float (float)>& f)
{
    LevelCurve curve {};
    // j runs to curvePointCount - 1, so f sees exactly 0 at the first point and 1 at the last;
    // results outside 0 to 1 are clamped.
    for (int j = 0; j < curvePointCount; ++j)
        curve[(size_t) j] = juce::jlimit (0.0f, 1.0f, f ((float) j / (curvePointCount - 1)));
    return curve;
}

PitchSteps steps (const std::vector<int>& firstRepeats, int rest = 0)
{
    PitchSteps s {};
    // Fill first, then overwrite: slots past the given list keep `rest`, and a list longer than
    // the array is cut off.
    s.fill (rest);
    for (size_t i = 0; i < firstRepeats.size() && i < s.size(); ++i)
        s[i] = firstRepeats[i];
    return s;
}

PitchSteps every (int step)
{
    PitchSteps s {};
    s.fill (step);
    return s;
}

juce::String curveText (const LevelCurve& curve)
{
    juce::StringArray points;
    // Five decimals match what formatCurve saves. The text needs one piece per curve point, as
    // loadShapes ignores a curve with any other count.
    for (float v : curve)
        points.add (juce::String (v, 5));
    return points.joinIntoString (",");
}

juce::String pitchText (const PitchSteps& pitch)
{
    juce::StringArray text;
    for (int v : pitch)
        text.add (juce::String (v));
    return text.joinIntoString (",");
}

// One preset: its settings as plain values, one level curve and one set of pitch steps for both
// channels.
Preset sound (const char* category, const char* name, const Settings& settings, const LevelCurve& curve,
              const PitchSteps& pitch = {})
{
    Preset preset;
    preset.name = name;
    preset.category = category;
    preset.factory = true;
    // Values are written in plain units, such as ms, % or a choice index, not as 0 to 1
    // proportions.
    for (const auto& [id, value] : settings)
    {
        auto* param = preset.sound.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    preset.sound.setAttribute ("curve", curveText (curve));
    preset.sound.setAttribute ("curveR", curveText (curve));
    preset.sound.setAttribute ("pitch", pitchText (pitch));
    preset.sound.setAttribute ("pitchR", pitchText (pitch));
    return preset;
}

Settings synced (float mode, float division, float timing, float repeats, float mix, Settings more = {})
{
    // Both sides get the same division and repeats. The times in ms are not listed, so they stay
    // at their defaults; `more` is appended last.
    Settings s { { "mode", mode }, { "sync", 1 }, { "divisionL", division }, { "divisionR", division },
                 { "timing", timing }, { "repeatsL", repeats }, { "repeatsR", repeats }, { "mix", mix } };
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

Settings free (float mode, float ms, float repeats, float mix, Settings more = {})
{
    // The counterpart with sync off: the time in ms is given, and division and timing are left to
    // their defaults.
    Settings s { { "mode", mode }, { "sync", 0 }, { "timeL", ms }, { "timeR", ms },
                 { "repeatsL", repeats }, { "repeatsR", repeats }, { "mix", mix } };
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

// An EQ band's settings, section "pre" or "post", band 1..6.
Settings band (const char* section, int n, float type, float freq, float gain = 0, float q = 0.7071f, float slope = 2)
{
    // n is one-based like the IDs: ("post", 1) gives "post1Freq", the same text as eqParamId (1,
    // 0, "Freq").
    const juce::String b = juce::String (section) + juce::String (n);
    // The band must be switched on here because bands default to off, while the section switches
    // default to on. Slope 2 is "24 dB/oct".
    return { { b + "On", 1 }, { b + "Type", type }, { b + "Freq", freq }, { b + "Gain", gain }, { b + "Q", q }, { b + "Slope", slope } };
}

// Takes the left list by value and appends to it, so several bands can be chained onto one synced
// or free call.
Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::vector<Preset> makeBank()
{
    const auto natural = makeCurvePreset (CurvePreset::natural);
    const auto linear = makeCurvePreset (CurvePreset::linear);
    // Falls exponentially from 1 at the start through about 0.28 halfway to 0.08 at the end.
    const auto fade = [] (float p) { return std::pow (0.08f, p); };
    std::vector<Preset> bank;
    // One slot for each preset added below; a larger bank would still work, with a reallocation.
    bank.reserve (26);

    // Echoes: the plain delay, free and in time.
    bank.push_back (sound ("Echoes", "Clean Quarters", synced (digital, d4, straight, 6, 30), natural));
    bank.push_back (sound ("Echoes", "Dotted Eighths", synced (digital, d8, dotted, 9, 35), natural));
    bank.push_back (sound ("Echoes", "Slapback", free (analog, 110, 2, 32), perRepeat ({ 1.0f, 0.35f })));
    bank.push_back (sound ("Echoes", "Long Fade", free (digital, 480, 24, 28), linear));

    // Rhythm: gates and accents drawn repeat by repeat.
    bank.push_back (sound ("Rhythm", "Gate Trio", synced (digital, d16, straight, 12, 40),
                           perRepeat ({ 1, 0, 0, 0.9f, 0, 0, 0.8f, 0, 0, 0.7f, 0, 0 })));
    // Ten levels for ten repeats. perRepeat doesn't know the repeat setting, so the list and the
    // number must be changed together or levels no longer line up with repeats.
    bank.push_back (sound ("Rhythm", "Skipping Stone", synced (analog, d8, straight, 10, 38),
                           perRepeat ({ 1, 0.25f, 0.85f, 0.2f, 0.7f, 0.15f, 0.55f, 0.1f, 0.4f, 0.05f })));
    bank.push_back (sound ("Rhythm", "Clave Echo", synced (digital, d16, straight, 16, 42),
                           perRepeat ({ 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.8f, 0, 0.8f, 0, 0, 0 })));
    // Eight strong repeats, four silent ones and four quiet ones make up the 16; at 1/32 each they
    // span half a whole note.
    bank.push_back (sound ("Rhythm", "Stutter Burst", synced (digital, d32, straight, 16, 45),
                           perRepeat ({ 1, 1, 1, 1, 0.9f, 0.9f, 0.8f, 0.8f, 0, 0, 0, 0, 0.4f, 0.3f, 0.2f, 0.1f })));

    // Swells: tails that grow before they fade.
    bank.push_back (sound ("Swells", "Rising Tail", synced (tape, d8, dotted, 14, 35),
                           along ([] (float p) { return p < 0.7f ? 0.15f + 0.85f * p / 0.7f : 1.0f - (p - 0.7f) / 0.3f; })));
    // The sine peaks where p^0.7 = 0.5, at p of about 0.37, so the swell comes early and the fall
    // is longer. The first eight of the 16 repeats have step 0 and the last eight step 12.
    bank.push_back (sound ("Swells", "Bloom", synced (tape, d4, dotted, 16, 33, { { "color", 40 } }),
                           along ([] (float p) { return std::sin (juce::MathConstants<float>::pi * std::pow (p, 0.7f)); }),
                           steps ({ 0, 0, 0, 0, 0, 0, 0, 0, 12, 12, 12, 12, 12, 12, 12, 12 })));
    // The cube holds the level low for long: halfway it is 0.05 + 0.95 * 0.125, about 0.17, and it
    // reaches 1 only at the end.
    bank.push_back (sound ("Swells", "Reverse Swell", synced (digital, d8, straight, 12, 40),
                           along ([] (float p) { return 0.05f + 0.95f * p * p * p; })));
    // The cosine makes three full cycles along the tail, moving the factor between 1 and 0.1 on
    // top of the falling fade.
    bank.push_back (sound ("Swells", "Breathing", free (analog, 300, 20, 30),
                           along ([fade] (float p) { return fade (p) * (0.55f + 0.45f * std::cos (6.0f * juce::MathConstants<float>::pi * p)); })));

    // Space: ping-pong, spread and width.
    bank.push_back (sound ("Space", "Ping Pong Eighths", synced (digital, d8, straight, 10, 35, { { "pingPong", 1 } }), natural));
    bank.push_back (sound ("Space", "Wide Spread", synced (analog, d8, dotted, 9, 33, { { "spread", 2 }, { "width", 180 } }), natural));
    bank.push_back (sound ("Space", "Short Room", free (digital, 45, 6, 25, { { "linkTime", 0 }, { "timeR", 62 }, { "width", 160 }, { "imager", 1 } }),
                           natural));
    bank.push_back (sound ("Space", "Ducked Vocal", synced (tape, d4, dotted, 8, 40, { { "duck", 70 } }) + band ("post", 1, highCut, 6000),
                           natural));

    // Pitch: stairs, intervals and octaves, one step per repeat.
    bank.push_back (sound ("Pitch", "Semitone Stairs Up", synced (digital, d8, straight, 12, 40, { { "stackPitch", 1 } }), natural, every (1)));
    bank.push_back (sound ("Pitch", "Semitone Stairs Down", synced (digital, d8, straight, 12, 40, { { "stackPitch", 1 } }), natural, every (-1)));
    // Five steps for five repeats; with more repeats, the later slots would hold the `rest` value
    // of 0.
    bank.push_back (sound ("Pitch", "Fifths Climb", synced (digital, d4, straight, 5, 38, { { "stackPitch", 1 } }), linear,
                           steps ({ 0, 7, 7, 7, 3 })));
    bank.push_back (sound ("Pitch", "Octave Cascade", synced (analog, d8, dotted, 6, 38), natural,
                           steps ({ 0, -12, -12, -24, -24, -24 })));
    bank.push_back (sound ("Pitch", "Shimmer Octaves", synced (tape, d4, straight, 10, 30), linear,
                           steps ({ 12, 0, 12, 12, 0, 12, 12, 12, 24, 24 })));

    // Character: tape and analog dub, chorused, lo-fi and telephone tails.
    bank.push_back (sound ("Character", "Tape Dub", synced (tape, d4, dotted, 12, 40, { { "color", 70 }, { "drive", 40 } }) + band ("pre", 1, lowCut, 150),
                           natural));
    // Four repeats at 0, then one step lower every two repeats, so the 16 entries end at -6.
    bank.push_back (sound ("Character", "Analog Throw", synced (analog, d8, dotted, 16, 42, { { "drive", 55 } }), natural,
                           steps ({ 0, 0, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6 })));
    bank.push_back (sound ("Character", "Chorused Tail", free (tape, 260, 12, 35, { { "color", 50 } }), natural,
                           steps ({ 0, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1 })));
    // The gain of 0 is spelled out only to reach the q argument behind it. The two post filters
    // use bands 1 and 2 so their IDs differ; the low cut at 400 Hz and high cut at 3400 Hz leave
    // the range between them.
    bank.push_back (sound ("Character", "Telephone", synced (digital, d8, straight, 8, 45)
                                                         + band ("pre", 1, bandPass, 1500, 0, 1.4f)
                                                         + band ("post", 1, lowCut, 400) + band ("post", 2, highCut, 3400),
                           natural));
    // Uses fade directly as the curve, so the last of the 14 repeats sits at 0.08; the bell adds 4
    // dB at 900 Hz after the high cut band in the list.
    bank.push_back (sound ("Character", "Lo-Fi Tail", synced (tape, d8, triplet, 14, 40, { { "color", 100 }, { "drive", 70 } })
                                                          + band ("post", 1, highCut, 2500) + band ("post", 2, bell, 900, 4.0f, 0.8f),
                           along (fade)));
    return bank;
}
} // namespace

const std::vector<Preset>& factoryPresets()
{
    // A function-local static is initialised once even if several threads call first, and the
    // reference stays valid until the program's statics are destroyed.
    static const std::vector<Preset> bank = makeBank();
    return bank;
}
