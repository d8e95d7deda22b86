// Measures our pitch shifter next to Rubber Band (R3 engine, high-quality pitch) in real time
// (short window) and offline (its best) on the same signals: pitch accuracy, level and worst
// spur of a sine, the residual of a chord (and of a low one, whose partials crowd) after removing the
// expected partials, how far ticks
// smear, where a burst arrives against the reported latency, where the notes of two plucked
// phrases arrive against an ideal transposition (each on the tails of the ones before, and
// each alone), CPU per stereo instance, the cost of a reset,
// and the whole bank's memory. Run by hand:
//   build/test/bench/mirvane-shifter-bench [--quick | --shift <semitones>]
// Instructions per sample, counted by callgrind for one shifter on two seconds of a chord:
//   valgrind --tool=callgrind --toggle-collect="*shiftForInstructionCount*" (then, on the same line)
//       build/test/bench/mirvane-shifter-bench --one 12 ours      (or: rubberband)
// The whole bank with every shifter fed its own noise, in 64-sample chunks, as a host's small
// blocks feed it (callgrind counts the measured part alone with --toggle-collect="*measureBank*"):
//   build/test/bench/mirvane-shifter-bench --bank [seconds]
#include "engine/FftPlan.h"
#include "engine/pitch/PitchShifter.h"
#include "engine/pitch/PitchShifterBank.h"
#include "ShiftersCompared.h"
#include "ChordResidual.h"
#include "NoteArrival.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
using compared::chunk;
using compared::Kind;
using compared::Signal;
using compared::Shifter;
using compared::makeShifter;
using compared::nameOf;

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

Signal tones (const std::vector<double>& frequencies, double amplitude, double seconds, double sr)
{
    Signal s ((size_t) (seconds * sr));
    for (size_t i = 0; i < s.size(); ++i)
    {
        double v = 0.0;
        for (const double f : frequencies)
            v += amplitude * std::sin (2.0 * pi * f * (double) i / sr);
        s[i] = (float) v;
    }
    return s;
}

// Frequency from the upward zero crossings of a clean tone, interpolated between samples.
double measuredFrequency (const Signal& x, size_t from, size_t to, double sr)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * sr / (last - first) : 0.0;
}

double rms (const Signal& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

// Strongest component more than 10 Hz away from the tone, relative to the tone, in dB.
double worstSpur (const Signal& x, size_t from, double sr, double toneFrequency)
{
    constexpr int size = 32768;
    FftScratch scratch (size);
    FftPlan fft (size, scratch);
    for (int i = 0; i < size; ++i)
    {
        const double p = 2.0 * pi * i / size;
        const double window = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
        fft.timeData()[i] = (float) (x[from + (size_t) i] * window);
    }
    fft.forward();
    double tone = 0.0, spur = 0.0;
    for (int k = 1; k < fft.numBins(); ++k)
    {
        const double power = std::norm (fft.bins()[k]);
        if (std::abs (k * sr / size - toneFrequency) <= 10.0)
            tone = std::max (tone, power);
        else
            spur = std::max (spur, power);
    }
    return 10.0 * std::log10 (std::max (spur, 1e-30) / tone);
}

double energyCentroid (const Signal& x, size_t from, size_t to)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        sum += (double) x[i] * x[i];
        weighted += (double) x[i] * x[i] * (double) i;
    }
    return weighted / sum;
}

// Plucked phrases: decaying harmonic notes, each starting while the ones before still ring.
// The second is denser: notes closer together that ring longer, so three or four sound at once.
struct Phrase
{
    std::vector<double> notes;
    double spacing, decay;
};
const std::vector<Phrase> phrases {
    { { 196.00, 246.94, 293.66, 220.00, 329.63, 261.63, 392.00, 293.66 }, 0.22, 0.35 },
    { { 164.81, 207.65, 311.13, 185.00, 369.99, 233.08, 415.30, 277.18 }, 0.17, 0.6 },
};
constexpr double phraseStart = 0.4;

double onsetOf (const Phrase& phrase, int note)
{
    return phraseStart + phrase.spacing * note;
}

// The phrase with its pitches multiplied by `factor` (1 for the input, the shift for the ideal
// transposition): the notes listed in `only` alone, or all but `without`.
Signal pluckedPhrase (const Phrase& phrase, double sr, double factor, int only = -1, int without = -1)
{
    Signal x ((size_t) ((onsetOf (phrase, (int) phrase.notes.size()) + 0.8) * sr), 0.0f);
    for (int n = 0; n < (int) phrase.notes.size(); ++n)
    {
        if (n == without || (only >= 0 && n != only))
            continue;
        const auto onset = (size_t) (onsetOf (phrase, n) * sr);
        for (size_t i = onset; i < x.size(); ++i)
        {
            const double t = (double) (i - onset) / sr;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += 0.25 / h * std::sin (2.0 * pi * h * phrase.notes[(size_t) n] * factor * t);
            x[i] += (float) (v * std::exp (-t / phrase.decay));
        }
    }
    return x;
}

// How far a note of `phrase` arrives from where its ideal transposition does, in ms (late > 0).
double arrivalError (const Signal& note, const Phrase& phrase, int n, double latency, double sr, double factor)
{
    const double onset = onsetOf (phrase, n) * sr;
    const double period = 1.0 / (phrase.notes[(size_t) n] * factor);
    const Signal ideal = pluckedPhrase (phrase, sr, factor, n);
    const double arrived = noteArrival (note, onset + latency, ideal, onset, period, sr) - latency;
    return 1000.0 * (arrived - noteArrival (ideal, onset, ideal, onset, period, sr)) / sr;
}

Signal difference (const Signal& a, const Signal& b)
{
    Signal d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

struct Row
{
    double centsError, levelDb, spurDb, chordDb, lowChordDb, tickAfter10msDb, tick99Ms, latencyMs, reportedLatencyMs, cpuMsPerSecond;
    double pluckOnsetMs;  // the arrival of a note on a tail furthest from its ideal place (early < 0)
    double denseOnsetMs;  // the same in the denser phrase
    double aloneOnsetMs;  // the same for the notes of both played alone
};

constexpr double toneFrequency = 440.0;
const std::vector<double> chord { 261.63, 329.63, 392.00, 523.25 };
// C3 E3 G3 C4: partials 34 Hz apart, closer than a frame resolves comfortably.
const std::vector<double> lowChord { 130.81, 164.81, 196.00, 261.63 };

double chordResidualOf (Kind kind, double sr, double factor, const std::vector<double>& notes)
{
    auto s = makeShifter (kind, sr, factor);
    const Signal out = s->run (tones (notes, 0.2, 2.5, sr));
    std::vector<double> shifted;
    for (const double f : notes)
        shifted.push_back (f * factor);
    return chordResidual (out, (size_t) (0.8 * sr), (size_t) (2.3 * sr), sr, shifted);
}

Row measure (Kind kind, double sr, int semitones)
{
    const double factor = std::pow (2.0, semitones / 12.0);
    Row row {};
    const auto steady = [&] (double seconds) { return (size_t) (seconds * sr); };

    {
        auto s = makeShifter (kind, sr, factor);
        const Signal out = s->run (tones ({ toneFrequency }, 0.5, 2.5, sr));
        const double f = measuredFrequency (out, steady (0.8), steady (2.3), sr);
        row.centsError = 1200.0 * std::log2 (f / (toneFrequency * factor));
        row.levelDb = 20.0 * std::log10 (rms (out, steady (0.8), steady (2.3)) / (0.5 / std::sqrt (2.0)));
        row.spurDb = worstSpur (out, steady (0.8), sr, toneFrequency * factor);
    }
    row.chordDb = chordResidualOf (kind, sr, factor, chord);
    row.lowChordDb = chordResidualOf (kind, sr, factor, lowChord);
    {
        // A Hann-shaped 1 kHz burst: its energy centroid must arrive one latency later.
        auto s = makeShifter (kind, sr, factor);
        Signal in ((size_t) (1.5 * sr), 0.0f);
        const size_t start = steady (0.3), length = steady (0.03);
        for (size_t i = 0; i < length; ++i)
            in[start + i] = (float) (0.5 * (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length))
                                     * std::sin (2.0 * pi * 1000.0 * (double) i / sr));
        const Signal out = s->run (in);
        const double delay = energyCentroid (out, 0, out.size()) - energyCentroid (in, 0, in.size());
        row.latencyMs = 1000.0 * delay / sr;
        row.reportedLatencyMs = 1000.0 * s->reportedLatency() / sr;
    }
    {
        // Single-sample ticks a little over 300 ms apart, so that each falls at another place in
        // the frames; each is judged from 50 ms before its peak to 250 ms after.
        auto s = makeShifter (kind, sr, factor);
        Signal in (steady (3.0), 0.0f);
        std::vector<size_t> ticks;
        for (double t = 0.4; t < 2.5; t += 0.3021)
        {
            ticks.push_back (steady (t));
            in[ticks.back()] = 1.0f;
        }
        const Signal out = s->run (in);
        const double latency = s->reportedLatency();
        row.tickAfter10msDb = -300.0;
        for (const size_t tick : ticks)
        {
            const size_t expected = tick + (size_t) latency;
            size_t peak = expected - steady (0.03);
            for (size_t i = peak; i < expected + steady (0.03); ++i)
                if (std::abs (out[i]) > std::abs (out[peak]))
                    peak = i;
            const size_t from = peak - steady (0.05), to = peak + steady (0.25);
            double total = 0.0, after = 0.0;
            for (size_t i = from; i < to; ++i)
            {
                total += (double) out[i] * out[i];
                if (i > peak + steady (0.01))
                    after += (double) out[i] * out[i];
            }
            row.tickAfter10msDb = std::max (row.tickAfter10msDb, 10.0 * std::log10 (std::max (after, 1e-30) / total));
            double cumulative = 0.0;
            for (size_t i = from; i < to; ++i)
            {
                cumulative += (double) out[i] * out[i];
                if (cumulative >= 0.99 * total)
                {
                    row.tick99Ms = std::max (row.tick99Ms, 1000.0 * ((double) i - (double) peak) / sr);
                    break;
                }
            }
        }
    }
    // Each note's arrival, found in what adding it to the phrase changes in the output,
    // against the same note alone in an ideal transposition.
    for (const Phrase& phrase : phrases)
    {
        double& worst = &phrase == &phrases.front() ? row.pluckOnsetMs : row.denseOnsetMs;
        auto s = makeShifter (kind, sr, factor);
        const Signal whole = s->run (pluckedPhrase (phrase, sr, 1.0));
        const double latency = s->reportedLatency();
        for (int n = 1; n < (int) phrase.notes.size(); ++n)
        {
            s = makeShifter (kind, sr, factor);
            const Signal note = difference (whole, s->run (pluckedPhrase (phrase, sr, 1.0, -1, n)));
            const double error = arrivalError (note, phrase, n, latency, sr, factor);
            if (std::abs (error) > std::abs (worst))
                worst = error;
        }
    }
    for (const Phrase& phrase : phrases)
        for (int n = 0; n < (int) phrase.notes.size(); ++n)
        {
            auto s = makeShifter (kind, sr, factor);
            const Signal note = s->run (pluckedPhrase (phrase, sr, 1.0, n));
            const double error = arrivalError (note, phrase, n, s->reportedLatency(), sr, factor);
            if (std::abs (error) > std::abs (row.aloneOnsetMs))
                row.aloneOnsetMs = error;
        }
    {
        auto s = makeShifter (kind, sr, factor);
        const Signal in = tones (chord, 0.2, 10.0, sr);
        s->run (Signal (steady (0.5), 0.0f));
        const double before = cpuSeconds();
        s->run (in);
        row.cpuMsPerSecond = 1000.0 * (cpuSeconds() - before) / 10.0;
    }
    return row;
}

// The slowest of many resets, each after the shifter has played.
double resetMilliseconds (Kind kind, double sr, double factor)
{
    auto s = makeShifter (kind, sr, factor);
    const Signal music = tones (chord, 0.2, 0.1, sr);
    double slowest = 0.0;
    for (int i = 0; i < 50; ++i)
    {
        s->run (music);
        const auto before = std::chrono::steady_clock::now();
        s->reset();
        slowest = std::max (slowest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - before).count());
    }
    return slowest;
}

void reportBank (double sr)
{
    const auto heapBefore = mallinfo2().uordblks;
    const auto started = std::chrono::steady_clock::now();
    auto bank = std::make_unique<PitchShifterBank>();
    bank->prepare (sr);
    const double prepareMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    const auto heapBytes = mallinfo2().uordblks - heapBefore;

    const auto resetStart = std::chrono::steady_clock::now();
    bank->reset();
    const double resetMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - resetStart).count();
    std::printf ("bank of %d shifters at %.1f kHz: %.1f MB of heap (%.1f MB in our buffers, the rest FFT plans), "
                 "prepared in %.0f ms, whole-bank reset %.2f ms\n",
                 PitchShifterBank::numShifters, sr / 1000.0, (double) heapBytes / 1.0e6, (double) bank->memoryBytes() / 1.0e6,
                 prepareMs, resetMs);
}

// Microseconds for one forward and one inverse real FFT, averaged over many.
double fftwPairMicroseconds (int size)
{
    FftScratch scratch (size);
    FftPlan fft (size, scratch);
    constexpr int repeats = 4000;
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
    {
        fft.forward();
        fft.inverse();
        scratch.time()[0] *= 1.0f / (float) size;
    }
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - before).count() / repeats;
}

double juceFftPairMicroseconds (int order)
{
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 << order), 0.0f);
    data[1] = 1.0f;
    constexpr int repeats = 4000;
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
    {
        fft.performRealOnlyForwardTransform (data.data(), true);
        fft.performRealOnlyInverseTransform (data.data());
    }
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - before).count() / repeats;
}

void reportFftChoice()
{
    std::printf ("FFT pair (forward + inverse, real): FFTW 2880 %.1f us, FFTW 4096 %.1f us, FFTW 5040 %.1f us, "
                 "juce::dsp::FFT 4096 %.1f us, juce::dsp::FFT 8192 %.1f us\n",
                 fftwPairMicroseconds (2880), fftwPairMicroseconds (4096), fftwPairMicroseconds (5040),
                 juceFftPairMicroseconds (12), juceFftPairMicroseconds (13));
}

__attribute__ ((noinline)) void shiftForInstructionCount (Shifter& s, const Signal& input)
{
    s.run (input);
}

// What a host's small blocks hand the bank at a time.
constexpr int bankChunk = 64;

// Chunk times in milliseconds while every shifter but the unshifted one plays noise.
__attribute__ ((noinline)) std::vector<double> runBank (PitchShifterBank& bank, double sr, double seconds)
{
    juce::Random random (7);
    std::array<std::vector<float>, 2> wet { std::vector<float> (bankChunk), std::vector<float> (bankChunk) };
    float* wetChannels[2] = { wet[0].data(), wet[1].data() };
    std::vector<double> times;
    const int chunks = (int) (seconds * sr / bankChunk);
    times.reserve ((size_t) chunks);
    for (int i = 0; i < chunks; ++i)
    {
        for (int shift = -PitchShifterBank::maxShift; shift <= PitchShifterBank::maxShift; ++shift)
            if (shift != 0)
                for (int c = 0; c < 2; ++c)
                {
                    float* in = bank.input (shift, c);
                    for (int m = 0; m < bankChunk; ++m)
                        in[m] = 0.02f * (random.nextFloat() - 0.5f);
                }
        std::fill (wet[0].begin(), wet[0].end(), 0.0f);
        std::fill (wet[1].begin(), wet[1].end(), 0.0f);
        const double before = cpuSeconds();
        bank.renderChunk (wetChannels, 2, 0, bankChunk);
        times.push_back (1000.0 * (cpuSeconds() - before));
    }
    return times;
}

// The part measured, after the shifters have settled.
__attribute__ ((noinline)) std::vector<double> measureBank (PitchShifterBank& bank, double sr, double seconds)
{
    return runBank (bank, sr, seconds);
}

int reportBankLoad (double seconds)
{
    const double sr = 48000.0;
    auto bank = std::make_unique<PitchShifterBank>();
    bank->prepare (sr);
    runBank (*bank, sr, 0.2);
    auto times = measureBank (*bank, sr, seconds);
    double total = 0.0;
    for (double t : times)
        total += t;
    std::sort (times.begin(), times.end());
    const auto at = [&] (double fraction) { return times[(size_t) (fraction * (double) (times.size() - 1))]; };
    const double budget = 1000.0 * bankChunk / sr;
    std::printf ("bank, 48 shifters on noise, 48 kHz, 64-sample chunks: %.0f ms CPU per second; chunk median %.4f ms (%.1f %%), "
                 "98th percentile %.4f ms (%.1f %%), slowest %.4f ms\n",
                 total / seconds, at (0.5), 100.0 * at (0.5) / budget, at (0.98), 100.0 * at (0.98) / budget,
                 times.back());
    return 0;
}

int countInstructions (int semitones, Kind kind)
{
    const double sr = 48000.0;
    auto s = makeShifter (kind, sr, std::pow (2.0, semitones / 12.0));
    const Signal input = tones (chord, 0.2, 2.0, sr);
    shiftForInstructionCount (*s, input);
    std::printf ("processed %zu samples per channel\n", input.size());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 3 && std::strcmp (argv[1], "--one") == 0)
        return countInstructions (std::atoi (argv[2]), std::strcmp (argv[3], "ours") == 0 ? Kind::ours : Kind::rubberBandRealTime);

    if (argc > 1 && std::strcmp (argv[1], "--bank") == 0)
        return reportBankLoad (argc > 2 ? std::atof (argv[2]) : 5.0);

    const bool quick = argc > 1 && std::strcmp (argv[1], "--quick") == 0;  // ours only, 48 kHz
    const std::vector<int> shifts = argc > 2 && std::strcmp (argv[1], "--shift") == 0 ? std::vector<int> { std::atoi (argv[2]) }
                                                                                    : std::vector<int> { -24, -12, -5, 7, 12, 24 };
    const std::vector<double> rates = quick ? std::vector<double> { 48000.0 } : std::vector<double> { 48000.0, 44100.0 };

    std::printf ("%-6s %-5s %-10s %7s %7s %8s %8s %8s %9s %8s %17s %8s %8s %8s %8s\n", "rate", "shift", "shifter", "cents", "level",
                 "spur dB", "chord dB", "low dB", "tick>10ms", "tick99%", "latency/reported", "onset ms", "dense ms", "alone ms", "CPU ms/s");
    for (const double sr : rates)
        for (const int shift : shifts)
            for (const Kind kind : { Kind::ours, Kind::rubberBandRealTime, Kind::rubberBandOffline })
            {
                if (quick && kind != Kind::ours)
                    continue;
                const Row r = measure (kind, sr, shift);
                std::printf ("%-6.1f %+-5d %-10s %7.2f %7.2f %8.1f %8.1f %8.1f %9.1f %6.1fms %7.2f/%6.2fms %8.1f %8.1f %8.1f %8.2f\n",
                             sr / 1000.0, shift, nameOf (kind), r.centsError, r.levelDb, r.spurDb, r.chordDb, r.lowChordDb, r.tickAfter10msDb,
                             r.tick99Ms, r.latencyMs, r.reportedLatencyMs, r.pluckOnsetMs, r.denseOnsetMs, r.aloneOnsetMs,
                             r.cpuMsPerSecond);
                std::fflush (stdout);
            }

    std::printf ("\nslowest reset of one shifter (48 kHz):");
    for (const int shift : { -24, 12, 24 })
        std::printf ("  %+d st: Mirvane %.3f ms, RubberBand %.3f ms", shift, resetMilliseconds (Kind::ours, 48000.0, std::pow (2.0, shift / 12.0)),
                     quick ? 0.0 : resetMilliseconds (Kind::rubberBandRealTime, 48000.0, std::pow (2.0, shift / 12.0)));
    std::printf ("\n");
    reportBank (48000.0);
    reportFftChoice();
    return 0;
}
