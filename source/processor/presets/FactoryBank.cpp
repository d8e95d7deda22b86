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
// channels, and the line that says what it is for.
Preset sound (const char* category, const char* name, const char* description, const Settings& settings, const LevelCurve& curve,
              const PitchSteps& pitch = {})
{
    Preset preset;
    preset.name = name;
    preset.category = category;
    preset.description = description;
    preset.factory = true;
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

// A lane's value for each repeat of a chain of `repeats`: f of the repeat's place along it (0
// the first, 1 the last); the slots past the chain keep the last repeat's value.
using AlongTail = std::function<float (float)>;

juce::String laneText (int repeats, const AlongTail& f)
{
    juce::StringArray values;
    for (int i = 0; i < pitchSlotCount; ++i)
    {
        const float place = repeats > 1 ? (float) std::min (i, repeats - 1) / (float) (repeats - 1) : 0.0f;
        values.add (juce::String (f (place), 5));
    }
    return values.joinIntoString (",");
}

// A preset with its repeats panned (see RepeatPan.h: 0 on its own side, 1 on the other) and
// toned (-1 dark to +1 thin). A right pan of its own needs LINK L/R off; without one the
// right side mirrors the left, as linked drawings play.
Preset drawn (Preset preset, int repeats, const AlongTail& pan, const AlongTail& tone, const AlongTail& panRight = {})
{
    preset.sound.setAttribute ("pan", laneText (repeats, pan));
    preset.sound.setAttribute ("panR", laneText (repeats, panRight ? panRight : pan));
    preset.sound.setAttribute ("tone", laneText (repeats, tone));
    preset.sound.setAttribute ("toneR", laneText (repeats, tone));
    return preset;
}

// A gate, a slapback or a burst: its tail ends on purpose, not in a fade.
Preset stopping (Preset preset)
{
    preset.stopsByDesign = true;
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
    // Falls evenly in decibels to `floorDb` at the last repeat: every repeat is heard, and the
    // tail fades out rather than stopping.
    const auto fadeTo = [] (float floorDb) {
        const float floor = std::pow (10.0f, floorDb / 20.0f);
        return along ([floor] (float p) { return std::pow (floor, p); });
    };
    const auto fade = [] (float p) { return std::pow (0.008f, p); };  // -42 dB at the last repeat
    constexpr float d2 = 5, d1 = 6;
    std::vector<Preset> bank;
    bank.reserve (38);

    // Echoes: the plain delay, free and in time.
    bank.push_back (sound ("Echoes", "Init", "The plain default sound: a place to start from.", {}, natural));
    // Quarter echoes land on a quarter-note beat's next hits: drawn softer, so the beat does not swell.
    bank.push_back (sound ("Echoes", "Clean Quarters", "Quarter-note echoes, clean and in time.", synced (digital, d4, straight, 8, 40),
                           along ([] (float p) { return 0.45f * std::pow (0.008f, p); })));
    bank.push_back (sound ("Echoes", "Dotted Eighths", "The dotted-eighth groove that fills the gaps of a line.", synced (digital, d8, dotted, 10, 33), fadeTo (-42)));
    bank.push_back (sound ("Echoes", "Quarter Triplets", "Echoes on quarter-note triplets, across the beat.", synced (digital, d4, triplet, 8, 32), fadeTo (-42)));
    bank.push_back (sound ("Echoes", "Half Throw", "A few half-note echoes for the end of a phrase.", synced (analog, d2, straight, 4, 34), fadeTo (-40)));
    bank.push_back (sound ("Echoes", "Whole Throw", "Whole-note echoes: one word or hit thrown far back.", synced (analog, d1, straight, 3, 36), fadeTo (-40)));
    bank.push_back (stopping (sound ("Echoes", "Slapback", "One short slap, as on a rockabilly vocal; it stops after two.", free (analog, 110, 2, 32),
                                     perRepeat ({ 1.0f, 0.35f }))));
    // The same copy on both sides: with the sides apart, they cancel each other in mono.
    bank.push_back (stopping (sound ("Echoes", "Doubler", "A single copy 28 ms behind, to thicken a voice or guitar; it stops there.",
                                     free (digital, 28, 1, 40), perRepeat ({ 1.0f }))));
    bank.push_back (sound ("Echoes", "Long Fade", "A long, even digital tail over ten seconds.", free (digital, 480, 22, 30), fadeTo (-45)));

    // Rhythm: gates and accents drawn repeat by repeat.
    bank.push_back (stopping (sound ("Rhythm", "Gate Trio", "Three triplet echoes, then silence: a gated stab.", synced (analog, d8, triplet, 3, 36),
                                     perRepeat ({ 1.0f, 0.75f, 0.55f }))));
    bank.push_back (sound ("Rhythm", "Skipping Stone", "Eighths that skip, loud and soft, as they fade.", synced (analog, d8, straight, 10, 18),
                           perRepeat ({ 1, 0.25f, 0.8f, 0.18f, 0.55f, 0.12f, 0.3f, 0.06f, 0.1f, 0.008f })));
    bank.push_back (stopping (sound ("Rhythm", "Clave Echo", "Sixteenths drawn as a 3-3-4-2 clave from the note that starts it; it stops with the bar.",
                                     synced (digital, d16, straight, 12, 16), perRepeat ({ 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.9f, 0, 0.8f }))));
    bank.push_back (stopping (sound ("Rhythm", "Stutter Burst", "A burst of 32nd repeats with a gap, for fills; it stops after two beats.",
                                     synced (digital, d32, straight, 16, 22),
                                     perRepeat ({ 0.7f, 0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.45f, 0.4f, 0, 0, 0, 0, 0.3f, 0.2f, 0.12f, 0.06f }))));

    // Swells: tails that grow before they fade.
    bank.push_back (sound ("Swells", "Rising Tail", "Dotted eighths that grow before they fall away.", synced (tape, d8, dotted, 14, 30, { { "color", 15 } }),
                           along ([] (float p) { return p < 0.6f ? 0.15f + 0.85f * p / 0.6f : std::pow (0.008f, (p - 0.6f) / 0.4f); })));
    // Heard from its first repeat, it grows about 15 dB to its peak a third of the way along.
    bank.push_back (sound ("Swells", "Bloom", "A swell that opens an octave up, then fades.", synced (tape, d8, dotted, 14, 30, { { "color", 10 } }),
                           along ([] (float p) { return p < 0.35f ? 0.18f + 0.82f * std::pow (p / 0.35f, 1.5f) : std::pow (0.008f, (p - 0.35f) / 0.65f); }),
                           steps ({ 0, 0, 0, 0, 0, 12, 12, 12, 12, 12, 12, 12, 12, 12 })));
    bank.push_back (stopping (sound ("Swells", "Reverse Swell", "Eighths that grow into the next bar and stop at their loudest, like a reversed tail.",
                                     synced (digital, d8, straight, 12, 30), along ([] (float p) { return 0.04f + 0.5f * p * p * p; }))));
    bank.push_back (sound ("Swells", "Breathing", "A tail that swells and ebbs three times as it fades.", free (analog, 300, 20, 30),
                           along ([fade] (float p) { return fade (p) * (0.55f + 0.45f * std::cos (6.0f * juce::MathConstants<float>::pi * p)); })));

    // Space: ping-pong, spread and width.
    bank.push_back (sound ("Space", "Ping Pong Eighths", "Eighths bouncing left and right.", synced (digital, d8, straight, 10, 32, { { "pingPong", 1 } }),
                           fadeTo (-42)));
    // Sixteenths from a note on the beat: the second, sixth, tenth and fourteenth fall on the
    // off-beat eighths between the beats, and carry the accents.
    bank.push_back (sound ("Space", "Drawn Ping Pong", "Ping-pong with accents drawn on the off-beats.", synced (analog, d16, straight, 16, 16, { { "pingPong", 1 } }),
                           perRepeat ({ 0.3f, 1, 0.28f, 0.22f, 0.2f, 0.75f, 0.17f, 0.14f, 0.12f, 0.5f, 0.09f, 0.07f, 0.05f, 0.25f, 0.02f, 0.008f })));
    bank.push_back (sound ("Space", "Split Dotted", "Dotted eighths on the left against dotted quarters on the right.",
                           synced (digital, d8, dotted, 10, 33, { { "linkTime", 0 }, { "divisionR", d4 }, { "linkFeedback", 0 }, { "repeatsR", 5 } }),
                           fadeTo (-42)));
    bank.push_back (sound ("Space", "Wide Spread", "Dotted eighths spread apart in time, left from right.",
                           synced (analog, d8, dotted, 9, 33, { { "spread", 2 } }), fadeTo (-42)));
    bank.push_back (sound ("Space", "Mono Safe Wide", "Wide echoes that keep their level when the mix is summed to mono.",
                           synced (digital, d8, dotted, 9, 33, { { "width", 150 }, { "imager", 1 } }), fadeTo (-42)));
    bank.push_back (sound ("Space", "Short Room", "Short, wide early reflections: a room, not an echo.",
                           free (digital, 45, 10, 28, { { "linkTime", 0 }, { "timeR", 62 } }), fadeTo (-48)));
    bank.push_back (sound ("Space", "Ducked Vocal", "Dotted quarters that wait while the voice sings.",
                           synced (tape, d4, dotted, 8, 32, { { "duck", 70 }, { "color", 20 } }) + band ("post", 1, highCut, 6000), fadeTo (-42)));
    bank.push_back (sound ("Space", "Ducked Lead", "Dotted eighths for a guitar or synth lead, ducked under the playing.",
                           synced (analog, d8, dotted, 10, 30, { { "duck", 60 } }) + band ("post", 1, lowCut, 250) + band ("post", 2, highCut, 7000),
                           fadeTo (-42)));

    // Pitch: stairs, intervals and octaves, one step per repeat. Eighth echoes fall on the
    // beat's next hits, so the stairs are drawn softer under a higher mix.
    const auto stairs = along ([] (float p) { return 0.45f * std::pow (0.01f, p); });
    bank.push_back (sound ("Pitch", "Semitone Stairs Up", "Every eighth a semitone higher than the last.",
                           synced (digital, d8, straight, 12, 35, { { "stackPitch", 1 } }), stairs, every (1)));
    bank.push_back (sound ("Pitch", "Semitone Stairs Down", "Every eighth a semitone lower than the last.",
                           synced (digital, d8, straight, 12, 35, { { "stackPitch", 1 } }), stairs, every (-1)));
    bank.push_back (sound ("Pitch", "Fifths Climb", "Quarters climbing in fifths, then a third.", synced (digital, d4, straight, 5, 30, { { "stackPitch", 1 } }),
                           along ([] (float p) { return 0.5f * std::pow (0.01f, p); }), steps ({ 0, 7, 7, 7, 3 })));
    bank.push_back (sound ("Pitch", "Fourths Fall", "Quarters falling a fourth at a time.", synced (digital, d4, straight, 5, 30, { { "stackPitch", 1 } }),
                           along ([] (float p) { return 0.5f * std::pow (0.01f, p); }), steps ({ 0, -5, -5, -5, -5 })));
    auto ladder = sound ("Pitch", "Fifths Ladder", "Eighths climbing a fifth, then an octave, to two octaves up; drawn snapped to fifths.",
                         synced (digital, d8, straight, 8, 30), stairs, steps ({ 0, 7, 12, 19, 24, 24, 24, 24 }));
    ladder.sound.setAttribute ("pitchSnap", "fifths");
    bank.push_back (std::move (ladder));
    bank.push_back (sound ("Pitch", "Octave Cascade", "Dotted eighths falling one octave, then two.", synced (analog, d8, dotted, 8, 36),
                           perRepeat ({ 1, 0.85f, 0.7f, 0.6f, 0.45f, 0.3f, 0.12f, 0.01f }), steps ({ 0, -12, -12, -24, -24, -24, -24, -24 })));
    bank.push_back (sound ("Pitch", "Shimmer Octaves", "Quarters rising an octave and two, a shimmer over the tail.", synced (tape, d4, straight, 10, 30),
                           fadeTo (-42), steps ({ 12, 0, 12, 12, 0, 12, 12, 12, 24, 24 })));

    // Character: tape and analog dub, chorused, lo-fi and telephone tails.
    bank.push_back (sound ("Character", "Tape Dub", "Dark, driven dotted quarters on tape.",
                           synced (tape, d4, dotted, 12, 38, { { "color", 10 }, { "drive", 40 } }) + band ("pre", 1, lowCut, 150), fadeTo (-42)));
    bank.push_back (sound ("Character", "Dark Dub", "A long dub tail that darkens and wears away as it repeats.",
                           synced (tape, d4, dotted, 20, 40, { { "color", 0 }, { "drive", 55 } }) + band ("pre", 1, lowCut, 180)
                               + band ("post", 1, highCut, 6000),
                           fadeTo (-45)));
    bank.push_back (sound ("Character", "Analog Throw", "Driven analog echoes that sag in pitch as they go.", synced (analog, d8, dotted, 16, 36, { { "drive", 55 } }),
                           fadeTo (-42), steps ({ 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2 })));
    bank.push_back (sound ("Character", "Chorused Tail", "A tape tail whose wow detunes every repeat a few cents, like a chorus.",
                           free (tape, 190, 14, 36, { { "color", 25 }, { "width", 140 }, { "imager", 1 } }), fadeTo (-42)));
    bank.push_back (sound ("Character", "Telephone", "Eighths through a narrow, lo-fi phone band.",
                           synced (digital, d8, straight, 8, 35) + band ("pre", 1, bandPass, 1500, 0, 0.8f) + band ("post", 1, lowCut, 350)
                               + band ("post", 2, highCut, 3800),
                           fadeTo (-42)));
    bank.push_back (sound ("Character", "Lo-Fi Tail", "Crushed, dark triplet echoes on tape.",
                           synced (tape, d8, triplet, 14, 36, { { "color", 5 }, { "drive", 70 } }) + band ("post", 1, highCut, 2500)
                               + band ("post", 2, bell, 900, 4.0f, 0.8f),
                           along (fade)));
    // Drawn: tails that move across the field and through the spectrum, repeat by repeat.
    const AlongTail ownSide = [] (float) { return 0.0f; }, flat = [] (float) { return 0.0f; };
    // Equal-power pans send both sides' copies of a centred source to one place, where they add
    // up to 3 dB: the panned tails are drawn that much lower, and dense ones lower still.
    const auto lower = [] (LevelCurve curve, float gain) {
        for (auto& v : curve)
            v *= gain;
        return curve;
    };
    const auto panned = [lower] (LevelCurve curve) { return lower (curve, 0.7f); };
    // One ping-pong chain, so no two copies meet: even repeats from the left drawing, odd ones
    // from the right.
    bank.push_back (drawn (sound ("Drawn", "Walk Across", "Eighths that walk across the field from left to right, repeat by repeat.",
                                  synced (digital, d8, straight, 8, 34, { { "pingPong", 1 }, { "linkShape", 0 } }), lower (fadeTo (-42), 0.7f)),
                           8, [] (float p) { return p; }, flat, [] (float p) { return 1.0f - p; }));
    bank.push_back (drawn (sound ("Drawn", "Opening Up", "A tail that opens up: each repeat brighter and wider than the last.",
                                  synced (digital, d4, straight, 8, 36), lower (fadeTo (-63), 0.4f)),
                           8, [] (float p) { return 0.5f * (1.0f - p); }, [] (float p) { return -0.85f + 0.95f * p; }));
    bank.push_back (drawn (sound ("Drawn", "Pendulum", "Quarter echoes that swing from side to side and back, like a pendulum.",
                                  synced (digital, d4, straight, 10, 36), lower (fadeTo (-45), 0.4f)),
                           10, [] (float p) { return 0.5f - 0.5f * std::cos (p * 9.0f * juce::MathConstants<float>::pi / 2.0f); }, flat));
    bank.push_back (drawn (sound ("Drawn", "Narrowing Tail", "Wide first echoes that gather to the centre as they fade.",
                                  synced (analog, d8, dotted, 10, 36, { { "width", 150 } }), panned (fadeTo (-42))),
                           10, [] (float p) { return 0.5f * p; }, flat));
    bank.push_back (drawn (sound ("Drawn", "Darkening Dub", "A drawn dub: dotted quarters that darken repeat by repeat, wandering as they go.",
                                  synced (tape, d4, dotted, 14, 38, { { "drive", 35 }, { "color", 20 } }) + band ("pre", 1, lowCut, 150), fadeTo (-45)),
                           14, [] (float p) { return 0.25f * std::sin (p * 6.0f) * std::sin (p * 6.0f); }, [] (float p) { return -p; }));
    bank.push_back (drawn (sound ("Drawn", "Telephone Fade", "Echoes that thin out to a telephone line as they fade.",
                                  synced (digital, d8, straight, 10, 34) + band ("post", 1, highCut, 5000), lower (fadeTo (-42), 0.7f)),
                           10, ownSide, [] (float p) { return std::sqrt (p); }));
    bank.push_back (drawn (sound ("Drawn", "Scattered Taps", "Sixteenth echoes scattered across the field, each one coloured its own way.",
                                  synced (digital, d16, straight, 16, 30), panned (fadeTo (-42))),
                           16, [] (float p) { return std::fmod (p * 15.0f * 0.618f, 1.0f); },
                           [] (float p) { return 0.7f * std::sin (p * 15.0f * 2.4f); }));
    auto spiral = sound ("Drawn", "Fifths Spiral", "Eighths climbing in fifths and octaves, snapped to fifths, circling the field as they rise.",
                         synced (digital, d8, straight, 8, 32), panned (fadeTo (-42)), steps ({ 0, 7, 12, 19, 24, 24, 24, 24 }));
    spiral.sound.setAttribute ("pitchSnap", "fifths");
    bank.push_back (drawn (std::move (spiral), 8, [] (float p) { return 0.5f - 0.5f * std::cos (p * 2.0f * juce::MathConstants<float>::pi); },
                           [] (float p) { return 0.3f * p; }));

    // Motion: repeats that move, free or in time.
    constexpr float sine = 0, triangle = 1, random = 2;
    constexpr float quarterSwing = 4;  // "modDivision": one swing a quarter note
    bank.push_back (stopping (sound ("Motion", "Chorused Slap", "One short slap, chorused wide: the sides swing apart; it stops after two.",
                                     free (digital, 110, 2, 30, { { "modDepth", 12 }, { "modRate", 1.3f }, { "modShape", sine }, { "modPhase", 180 } }),
                                     perRepeat ({ 0.8f, 0.35f }))));
    bank.push_back (sound ("Motion", "Seasick Tape", "Dotted eighths on a worn tape that wanders further off pitch with every pass.",
                           synced (tape, d8, dotted, 10, 34, { { "modDepth", 40 }, { "modRate", 0.6f }, { "modShape", random }, { "modDrift", 60 } }),
                           fadeTo (-42)));
    bank.push_back (sound ("Motion", "Synced Wobble", "Eighths that wobble in pitch once a beat, in time with the song.",
                           synced (digital, d8, straight, 8, 32, { { "modDepth", 25 }, { "modDivision", quarterSwing }, { "modShape", triangle },
                                                                  { "modPhase", 0 } }),
                           fadeTo (-42)));
    bank.push_back (sound ("Motion", "Wide Drifting Tail", "A long, wide tail whose repeats drift apart and further off as it fades.",
                           synced (analog, d4, dotted, 14, 34, { { "modDepth", 10 }, { "modRate", 0.3f }, { "modPhase", 90 }, { "modDrift", 100 } }),
                           fadeTo (-45)));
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
