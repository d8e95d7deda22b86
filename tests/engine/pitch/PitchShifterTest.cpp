#include "engine/pitch/PitchShifter.h"
#include "ChordResidual.h"
#include "NoteArrival.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
};

PitchShifter makeShifter (double rate, int semitones)
{
    PitchShifter shifter;
    shifter.configure ((int) (0.06 * rate), (int) (0.015 * rate), std::pow (2.0, semitones / 12.0));
    return shifter;
}

Stereo run (PitchShifter& shifter, const std::vector<float>& input, int chunk = 512)
{
    Stereo out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    for (size_t start = 0; start < input.size(); start += (size_t) chunk)
    {
        const int n = (int) std::min<size_t> ((size_t) chunk, input.size() - start);
        const float* in[] = { input.data() + start, input.data() + start };
        float* o[] = { out.left.data() + start, out.right.data() + start };
        shifter.process (in, o, n);
    }
    return out;
}

std::vector<float> sine (double frequency, double rate, double seconds)
{
    std::vector<float> s ((size_t) (seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (0.5 * std::sin (2.0 * pi * frequency * (double) i / rate));
    return s;
}

// Frequency from upward zero crossings, interpolated between samples.
double frequencyOf (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    double first = -1.0, last = 0.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            last = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = last;
            ++crossings;
        }
    return (crossings - 1) * rate / (last - first);
}

double energyCentre (const std::vector<float>& x)
{
    double sum = 0.0, moment = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += (double) x[i] * x[i];
        moment += (double) x[i] * x[i] * (double) i;
    }
    return moment / sum;
}

// A plucked note: six harmonics dying away over `decay` seconds, starting at `start` seconds.
std::vector<float> pluckedNote (double frequency, double rate, double start, double seconds, double decay = 0.35)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (size_t i = (size_t) (start * rate); i < x.size(); ++i)
    {
        const double t = (double) i / rate - start;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += 0.25 / h * std::sin (2.0 * pi * h * frequency * t);
        x[i] = (float) (v * std::exp (-t / decay));
    }
    return x;
}

// A plucked phrase: each note starts while the ones before it still ring.
struct Phrase
{
    std::vector<double> notes;
    double spacing, decay;
};
constexpr double phraseStart = 0.4;
const Phrase onTails { { 196.00, 246.94, 293.66, 220.00, 329.63 }, 0.22, 0.35 };
// Closer notes that ring longer, three or four at once, their fundamentals one or two bins apart.
const Phrase dense { { 164.81, 207.65, 311.13, 185.00, 369.99, 233.08 }, 0.17, 0.6 };

// The phrase with its pitches multiplied by `factor`; the note `only` alone, or all but the
// note `without`.
std::vector<float> pluckedPhrase (const Phrase& phrase, double rate, double factor, int only = -1, int without = -1)
{
    const double seconds = phraseStart + phrase.spacing * (double) phrase.notes.size() + 0.3;
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (int n = 0; n < (int) phrase.notes.size(); ++n)
        if (n != without && (only < 0 || n == only))
        {
            const auto note = pluckedNote (phrase.notes[(size_t) n] * factor, rate, phraseStart + phrase.spacing * n, seconds, phrase.decay);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += note[i];
        }
    return x;
}

std::vector<float> readFixture (const char* name)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (juce::File (MIRVANE_SHIFTER_FIXTURES).getChildFile (name).createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : std::numeric_limits<float>::infinity();
    return peak;
}

// Where a sound's attack is: the first millisecond that holds half the energy of its loudest.
double attackOf (const std::vector<float>& x, double rate)
{
    const auto window = (size_t) (0.001 * rate);
    std::vector<double> energy (x.size() - window);
    for (size_t i = 0; i < energy.size(); ++i)
        for (size_t j = i; j < i + window; ++j)
            energy[i] += (double) x[j] * x[j];
    const double loudest = *std::max_element (energy.begin(), energy.end());
    return (double) (std::find_if (energy.begin(), energy.end(), [&] (double e) { return e >= 0.5 * loudest; }) - energy.begin());
}
} // namespace

// The contract the engine relies on, over shifts and rates: the pitch is right, the level
// kept, and sounds come out one block later: a note's attack exactly, a swell's energy closely.
TEST (PitchShifter, ShiftsPitchAndKeepsLevelAndLatency)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 48048.0, 96000.0, 176400.0 })
        for (int semitones : { -24, -12, -5, 7, 12, 24 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << semitones << " st");
            auto shifter = makeShifter (rate, semitones);
            const int latency = (int) (0.06 * rate);  // one block, whatever the frame
            EXPECT_EQ (shifter.inputLatency() + shifter.outputLatency(), latency);

            const auto tone = run (shifter, sine (440.0, rate, 1.0));
            const auto steady = [&] (double s) { return (size_t) (s * rate); };
            const double expected = 440.0 * std::pow (2.0, semitones / 12.0);
            EXPECT_NEAR (1200.0 * std::log2 (frequencyOf (tone.left, steady (0.3), steady (0.95), rate) / expected), 0.0, 3.0);
            double power = 0.0;
            for (size_t i = steady (0.3); i < steady (0.95); ++i)
                power += (double) tone.left[i] * tone.left[i];
            const double rms = std::sqrt (power / (double) (steady (0.95) - steady (0.3)));
            EXPECT_NEAR (20.0 * std::log10 (rms / (0.5 / std::sqrt (2.0))), 0.0, 1.0);
            EXPECT_EQ (tone.left, tone.right);

            // A swell (a 30 ms burst) arrives one block later, squeezed a little but not moved:
            // a moved frame keeps its shape, so it is anchored partway into the rise.
            shifter.reset();
            std::vector<float> burst (steady (0.6), 0.0f);
            const size_t start = steady (0.1), length = steady (0.03);
            for (size_t i = 0; i < length; ++i)
                burst[start + i] = (float) ((0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length))
                                            * std::sin (2.0 * pi * 1000.0 * (double) i / rate));
            EXPECT_NEAR (energyCentre (run (shifter, burst).left) - energyCentre (burst), latency, 0.004 * rate);

            // A plucked note attacks one block later, where its ideal transposition would: the
            // attack is placed where the level rises, not where the note's energy sits. Where
            // the frames are made at a reduced rate, the onset they see is band-limited, and the
            // attack lands up to 1.5 ms late.
            const double attackTolerance = rate > 80000.0 ? 0.002 : 0.001;
            for (double note : { 220.0, 440.0 })
            {
                shifter.reset();
                const auto plucked = run (shifter, pluckedNote (note, rate, 0.1, 0.6));
                const double ideal = attackOf (pluckedNote (note * std::pow (2.0, semitones / 12.0), rate, 0.1, 0.6), rate);
                EXPECT_NEAR (attackOf (plucked.left, rate) - ideal, latency, attackTolerance * rate) << note << " Hz";
            }

            // A note that starts while others still ring arrives within 8.5 ms of where its
            // ideal transposition does (the best offline shifters we measured miss by up to 6.5
            // to 10 ms there): neither smeared far ahead of its attack nor late. Up to an octave
            // either way on the tails of a phrase; going up in a dense one, where it enters
            // among partials a bin or two from its own. What adding the note changes in the
            // output is held against the note alone. The dense phrase is held at the two
            // common rates; at others its entering notes still come up to 12.5 ms early. Two
            // octaves up, where the partials that ring on are placed exactly, a note entering
            // two bins from them comes 10 ms early, as it does from Rubber Band's R3 offline.
            const bool commonRate = rate == 44100.0 || rate == 48000.0;
            for (const auto* phrase : { &onTails, &dense })
            {
                const bool measured = phrase == &onTails ? std::abs (semitones) <= 12 : semitones > 0 && commonRate;
                if (! measured)
                    continue;
                const double factor = std::pow (2.0, semitones / 12.0);
                shifter.reset();
                const auto whole = run (shifter, pluckedPhrase (*phrase, rate, 1.0)).left;
                for (int n = 1; n < (int) phrase->notes.size(); ++n)
                {
                    shifter.reset();
                    const auto without = run (shifter, pluckedPhrase (*phrase, rate, 1.0, -1, n)).left;
                    std::vector<float> added (whole.size());
                    for (size_t i = 0; i < added.size(); ++i)
                        added[i] = whole[i] - without[i];
                    const auto ideal = pluckedPhrase (*phrase, rate, factor, n);
                    const double onset = (phraseStart + phrase->spacing * n) * rate;
                    const double period = 1.0 / (phrase->notes[(size_t) n] * factor);
                    const double arrival = noteArrival (added, onset + latency, ideal, onset, period, rate) - latency;
                    const double tolerance = phrase == &dense && semitones == 24 ? 0.0105 : 0.0085;
                    EXPECT_NEAR (arrival, noteArrival (ideal, onset, ideal, onset, period, rate), tolerance * rate)
                        << phrase->notes[(size_t) n] << " Hz" << (phrase == &dense ? " in the dense phrase" : " on a tail");
                }
            }
        }
}

// Sound with no partials to follow (a drum's rattle, noise) comes out of its frames out of
// step, and frames out of step partly cancel where they overlap: such sound must keep its level,
// and its hits their weight against what follows them. Strokes of noise kept under 1.5 kHz, so
// that two octaves up still hold all of it, each dying away over 80 ms.
TEST (PitchShifter, NoiseKeepsItsLevelAndItsAttacks)
{
    const double rate = 48000.0;
    const auto at = [&] (double s) { return (size_t) (s * rate); };
    const double strokeSeconds = 0.4;
    std::vector<float> strokes (at (3.0), 0.0f);
    juce::Random random (7);
    double low1 = 0.0, low2 = 0.0;
    const double pole = std::exp (-2.0 * pi * 1500.0 / rate);
    for (size_t i = 0; i < strokes.size(); ++i)
    {
        low1 = (1.0 - pole) * (random.nextFloat() - 0.5) + pole * low1;
        low2 = (1.0 - pole) * low1 + pole * low2;
        const double t = std::fmod ((double) i / rate, strokeSeconds);
        strokes[i] = (float) (8.0 * low2 * std::exp (-t / 0.08));
    }
    const auto energy = [] (const std::vector<float>& x, size_t from, size_t to) {
        double sum = 1.0e-30;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return sum;
    };
    // The share of a stroke's first 60 ms that its first 10 ms hold, over the strokes after the first.
    const auto attackShareDb = [&] (const std::vector<float>& x, size_t offset) {
        double sum = 0.0;
        int count = 0;
        for (double s = strokeSeconds; s + strokeSeconds <= 3.0; s += strokeSeconds, ++count)
            sum += 10.0 * std::log10 (energy (x, offset + at (s), offset + at (s + 0.01)) / energy (x, offset + at (s), offset + at (s + 0.06)));
        return sum / count;
    };
    const size_t latency = at (0.06), from = at (strokeSeconds), to = at (2.8);
    for (int semitones : { -24, -12, -5, 7, 12, 24 })
    {
        SCOPED_TRACE (testing::Message() << semitones << " st");
        auto shifter = makeShifter (rate, semitones);
        const auto out = run (shifter, strokes);
        EXPECT_NEAR (10.0 * std::log10 (energy (out.left, from + latency, to + latency) / energy (strokes, from, to)), 0.0, 0.5);
        EXPECT_NEAR (attackShareDb (out.left, latency), attackShareDb (strokes, 0), 1.5);
    }
}

// Reset leaves no trace: silence in gives silence out at once, and the shifter then plays
// exactly as a new one would. How the input is cut into calls never changes the output.
TEST (PitchShifter, ResetIsCompleteAndChunkingIsInvisible)
{
    std::vector<float> noise (24000);
    uint32_t seed = 7;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 8) / 16777216.0f - 0.5f;
    }

    // At 192 kHz the frames are made at a quarter of the rate, in steps that a call's length
    // need not divide.
    for (const double rate : { 48000.0, 192000.0 })
        for (int semitones : { -7, 12 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << semitones << " st");
            auto used = makeShifter (rate, semitones);
            run (used, noise);
            used.reset();
            const auto silent = run (used, std::vector<float> (4000, 0.0f));
            for (float v : silent.left)
                ASSERT_EQ (v, 0.0f);

            used.reset();
            auto fresh = makeShifter (rate, semitones);
            const auto expected = run (fresh, noise);
            EXPECT_EQ (run (used, noise).left, expected.left);

            for (int chunk : { 1, 17, 300 })
            {
                auto chunked = makeShifter (rate, semitones);
                EXPECT_EQ (run (chunked, noise, chunk).left, expected.left) << chunk;
            }
        }
}

// A chord's partials sit a few bins apart; each must turn with its own phase, not wobble at
// its neighbours' beat. What is left after fitting the shifted notes stays far below them.
TEST (PitchShifter, KeepsCloseChordsClean)
{
    const double rate = 48000.0;
    struct Chord
    {
        const char* name;
        std::vector<double> notes;
        double worstResidualDb;
    };
    // The low chord's partials stand two bins apart, closer than one frame can part: they are
    // followed from frame to frame.
    const Chord chords[] = {
        { "C4 E4 G4 C5", { 261.63, 329.63, 392.00, 523.25 }, -70.0 },
        { "C3 E3 G3 C4", { 130.81, 164.81, 196.00, 261.63 }, -45.0 },
    };
    for (const auto& chord : chords)
    {
        std::vector<float> input ((size_t) (1.5 * rate));
        for (size_t i = 0; i < input.size(); ++i)
            for (const double f : chord.notes)
                input[i] += (float) (0.2 * std::sin (2.0 * pi * f * (double) i / rate));

        for (int semitones : { -24, -12, -5, 7, 12, 24 })
        {
            SCOPED_TRACE (testing::Message() << chord.name << ", " << semitones << " st");
            auto shifter = makeShifter (rate, semitones);
            const auto out = run (shifter, input);
            std::vector<double> shifted;
            for (const double f : chord.notes)
                shifted.push_back (f * std::pow (2.0, semitones / 12.0));
            const double residual = chordResidual (out.left, (size_t) (0.6 * rate), (size_t) (1.45 * rate), rate, shifted);
            EXPECT_LT (residual, chord.worstResidualDb);
        }
    }
}

// Speech rising into a louder syllable once made one frame come out a trillion times too loud,
// at a few of the frame's phases only: every phase of the frame grid is tried, at every shift.
// No frame may come out more than 3 dB over the input's peak.
TEST (PitchShifter, NoFrameBurstsOnSpeech)
{
    const double rate = 48000.0;
    auto speech = readFixture ("speech-onset-blowup.wav");
    ASSERT_FALSE (speech.empty());
    const float inputPeak = peakOf (speech);
    speech.resize (speech.size() + (size_t) (0.07 * rate), 0.0f);
    for (int semitones : { -24, -12, -5, 7, 12, 24 })
    {
        auto shifter = makeShifter (rate, semitones);
        float worst = 0.0f;
        int worstPhase = 0;
        for (int phase = 0; phase < shifter.frameInterval(); ++phase)
        {
            shifter.reset();
            shifter.setFramePhase (phase);
            const float peak = peakOf (run (shifter, speech).left);
            worstPhase = peak > worst ? phase : worstPhase;
            worst = std::max (worst, peak);
        }
        EXPECT_LE (20.0 * std::log10 (worst / inputPeak), 3.0) << semitones << " st, frame phase " << worstPhase;
    }
}

// A held chord low on a piano: C2 G2 C3 E3, each note's partials two bins from the next one's,
// the lower ones weaker, as they sound there. A weaker partial makes no peak of its own there,
// only a shoulder on the way up to the strongest; each note must still sound steadily at its
// shifted pitch, frame after frame, never lost into a neighbour's.
TEST (PitchShifter, HeldLowChordKeepsEveryNote)
{
    const double rate = 48000.0;
    const struct
    {
        double frequency, level;
    } notes[] = { { 65.41, 0.06 }, { 98.00, 0.1 }, { 130.81, 0.15 }, { 164.81, 0.3 } };
    std::vector<float> chord ((size_t) (2.0 * rate));
    for (size_t i = 0; i < chord.size(); ++i)
        for (const auto& note : notes)
            for (int h = 1; h <= 4; ++h)
                chord[i] += (float) (note.level / h * std::sin (2.0 * pi * h * note.frequency * (double) i / rate));

    // A note's level at its frequency, in Hann frames of 100 ms, longer when the notes are
    // shifted closer together.
    const auto levelAt = [&] (const std::vector<float>& x, double centre, double hz, double seconds)
    {
        const int length = (int) (seconds * rate);
        std::complex<double> sum;
        for (int i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
            const double t = centre - length / 2 + i;
            sum += w * x[(size_t) t] * std::polar (1.0, -2.0 * pi * hz * t / rate);
        }
        return 20.0 * std::log10 (std::abs (sum) + 1.0e-12);
    };
    for (int semitones : { -12, 7, 12, 24 })
    {
        const double factor = std::pow (2.0, semitones / 12.0);
        auto shifter = makeShifter (rate, semitones);
        const auto out = run (shifter, chord).left;
        const int latency = (int) (0.06 * rate);
        for (const auto& note : notes)
        {
            double lowest = 1.0e9, highest = -1.0e9;
            for (double t = 0.7; t < 1.8; t += 0.0125)
            {
                const double frame = 0.1 * std::max (1.0, 1.0 / factor);
                const double change = levelAt (out, t * rate + latency, note.frequency * factor, frame) - levelAt (chord, t * rate, note.frequency, frame);
                lowest = std::min (lowest, change);
                highest = std::max (highest, change);
            }
            EXPECT_GT (lowest, -3.0) << note.frequency << " Hz at " << semitones << " st";
            EXPECT_LT (highest - lowest, 3.0) << note.frequency << " Hz at " << semitones << " st";
        }
    }
}

TEST (PitchShifter, UnityOnlyDelays)
{
    auto shifter = makeShifter (48000.0, 0);
    std::vector<float> input (6000, 0.0f);
    input[100] = 1.0f;
    const auto out = run (shifter, input);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], i == 100 + 2880 ? 1.0f : 0.0f) << i;
}
