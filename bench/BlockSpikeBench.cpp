// The slowest blocks: noise through the real processor at small host blocks, the thread CPU
// time of every processBlock call, around the user changes that used to cost the most (repeats
// appearing, the ping-pong feed switching, a mode change, a preset switch, a state with many pitches loaded
// while playing, an EQ type change), and the spread of blocks while many shifters run.
//
// Repeats that have received only silence cost almost nothing, so a chain of 64 repeats at
// 250 ms only reaches its full cost after 16 s: every load is given that long to settle
// before it is measured.
//
// This machine's thread clock now and then charges a block with time that is not its own, so
// every change is made several times and the median of the trials' slowest blocks is reported;
// steady loads report a percentile, not the maximum. Next to the slowest block after a change
// stands the slowest of as many blocks a little later: a change that leaves nothing behind shows
// the two alike.
#include "processor/MirvaneProcessor.h"
#include "processor/presets/FactoryBank.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[(size_t) std::min<double> ((double) values.size() - 1, fraction * (double) values.size())];
}

void set (MirvaneProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// 64 repeat pitches cycling +1, -1, +2, -2, ... through `distinct` different pitches.
void drawPitches (MirvaneProcessor& p, int distinct)
{
    PitchSteps steps {};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const int magnitude = (int) (i / 2) % (distinct / 2) + 1;
        steps[i] = i % 2 == 0 ? magnitude : -magnitude;
    }
    p.setPitch (steps.data(), -1);
}

void clearPitches (MirvaneProcessor& p)
{
    PitchSteps none {};
    p.setPitch (none.data(), -1);
}

// Every repeat panned and toned differently: pans across the field, tones from dark to thin.
void drawLanes (MirvaneProcessor& p, bool on)
{
    LaneValues pans {}, tones {};
    for (int i = 0; on && i < pitchSlotCount; ++i)
    {
        pans[(size_t) i] = 0.1f + 0.8f * (float) ((i * 37) % 64) / 63.0f;
        tones[(size_t) i] = -0.95f + 1.9f * (float) ((i * 23) % 64) / 63.0f;
    }
    p.setPan (pans.data(), -1);
    p.setTone (tones.data(), -1);
}

// A swing on every repeat: 20 cents at 0.8 Hz, half the drift, the sides 90 degrees apart.
void swingRepeats (MirvaneProcessor& p)
{
    set (p, "modDepth", 20.0f);
    set (p, "modDrift", 50.0f);
}

// A processor playing noise in blocks of a fixed size, timing each block.
class Player
{
public:
    Player (double sampleRate, int blockSize)
        : rate (sampleRate), block (blockSize), buffer (2, blockSize), noise (2, (int) sampleRate)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
    }

    // Milliseconds of thread CPU time for each of `seconds` worth of blocks.
    std::vector<double> play (double seconds)
    {
        std::vector<double> times;
        const int blocks = std::max (1, (int) (seconds * rate / block));
        times.reserve ((size_t) blocks);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise, c, noisePosition, block);
            noisePosition = (noisePosition + block) % (noise.getNumSamples() - block);
            const double before = threadSeconds();
            processor.processBlock (buffer, midi);
            times.push_back (1000.0 * (threadSeconds() - before));
        }
        return times;
    }

    double budgetMs() const { return 1000.0 * block / rate; }

    MirvaneProcessor processor;
    const double rate;
    const int block;

private:
    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> noise;
    juce::MidiBuffer midi;
    int noisePosition = 0;
};

struct Change
{
    std::string name;
    double settleSeconds;  // for the whole chain of the state before the change to sound
    std::function<void (MirvaneProcessor&)> before, after;
    bool heavierState = false;  // compare with the new state's own median block
};

void base (MirvaneProcessor& p, float timeMs, float repeats)
{
    set (p, "sync", 0);
    set (p, "timeL", timeMs);
    set (p, "repeatsL", repeats);
}

// A factory preset loaded as the window loads it.
void loadFactory (MirvaneProcessor& p, const char* name)
{
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            p.loadPreset (preset);
}

std::vector<Change> changes()
{
    static const juce::MemoryBlock manyPitches = []
    {
        MirvaneProcessor source;
        base (source, 250.0f, 64.0f);
        drawPitches (source, 48);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }();

    return {
        { "repeats 7 -> 64", 2.0, [] (auto& p) { base (p, 250.0f, 7.0f); }, [] (auto& p) { set (p, "repeatsL", 64.0f); } },
        { "ping-pong on", 16.5, [] (auto& p) { base (p, 250.0f, 64.0f); set (p, "pingPong", 0.0f); },
          [] (auto& p) { set (p, "pingPong", 1.0f); } },
        { "ping-pong off", 16.5, [] (auto& p) { base (p, 250.0f, 64.0f); set (p, "pingPong", 1.0f); },
          [] (auto& p) { set (p, "pingPong", 0.0f); } },
        { "repeats 1 -> 64 at 2000 ms", 2.5, [] (auto& p) { base (p, 2000.0f, 1.0f); },
          [] (auto& p) { set (p, "repeatsL", 64.0f); } },
        { "mode Tape -> Analog", 4.5, [] (auto& p) { base (p, 250.0f, 16.0f); set (p, "mode", 0.0f); },
          [] (auto& p) { set (p, "mode", 1.0f); } },
        { "mode Analog -> Digital", 4.5, [] (auto& p) { base (p, 250.0f, 16.0f); set (p, "mode", 1.0f); },
          [] (auto& p) { set (p, "mode", 2.0f); } },
        { "EQ type Bell -> Low Cut", 0.3, [] (auto& p) { set (p, "post1On", 1.0f); set (p, "post1Type", 0.0f); set (p, "post1Slope", 3.0f); },
          [] (auto& p) { set (p, "post1Type", 3.0f); } },
        { "48 pitches loaded", 16.5, [] (auto& p) { base (p, 250.0f, 64.0f); clearPitches (p); },
          [] (auto& p) { p.setStateInformation (manyPitches.getData(), (int) manyPitches.getSize()); }, true },
        // A load that changes mode, EQ and repeats, then one into twelve pitches: the second's
        // slowest blocks are those of the shifters it starts, as its later blocks show.
        { "preset switch, no pitch", 5.0, [] (auto& p) { loadFactory (p, "Dotted Eighths"); }, [] (auto& p) { loadFactory (p, "Tape Dub"); }, true },
        { "preset switch", 5.0, [] (auto& p) { loadFactory (p, "Dotted Eighths"); }, [] (auto& p) { loadFactory (p, "Semitone Stairs Up"); }, true },
        { "pan and tone on 128 repeats", 16.5, [] (auto& p) { base (p, 250.0f, 64.0f); drawLanes (p, false); },
          [] (auto& p) { drawLanes (p, true); }, true },
        { "swing on 128 repeats", 16.5, [] (auto& p) { base (p, 250.0f, 64.0f); drawLanes (p, false); set (p, "modDepth", 0.0f); },
          [] (auto& p) { swingRepeats (p); }, true },
    };
}

void reportChanges (double rate, int blockSize)
{
    constexpr int trials = 7;
    // The change lands in the first of these; later ones show any work it leaves behind.
    constexpr int blocksAfterChange = 16;
    Player player (rate, blockSize);
    std::printf ("\n%.0f kHz, %d-sample blocks (budget %.3f ms)\n", rate / 1000.0, blockSize, player.budgetMs());
    std::printf ("  %-28s %14s %14s %9s %14s\n", "change", "median block", "slowest after", "budget", "slowest later");

    for (const auto& change : changes())
    {
        std::vector<double> slowest, medians, later;
        for (int t = 0; t < trials; ++t)
        {
            change.before (player.processor);
            player.play (t == 0 || ! change.heavierState ? change.settleSeconds : 0.3);
            medians.push_back (percentile (player.play (0.2), 0.5));
            change.after (player.processor);
            const auto after = player.play (blocksAfterChange * player.block / player.rate);
            slowest.push_back (*std::max_element (after.begin(), after.end()));
            if (change.heavierState)
                medians.back() = percentile (player.play (0.25), 0.5);
            // The same number of blocks a little later: what the new state costs on its own.
            const auto steady = player.play (blocksAfterChange * player.block / player.rate);
            later.push_back (*std::max_element (steady.begin(), steady.end()));
        }
        const double slow = percentile (slowest, 0.5);
        std::printf ("  %-28s %11.4f ms %11.4f ms %8.1f %% %11.4f ms\n", change.name.c_str(), percentile (medians, 0.5), slow,
                     100.0 * slow / player.budgetMs(), percentile (later, 0.5));
    }
}

struct Spread
{
    double medianMs, p98Ms, meanMs, budgetMs;
};

using Setup = std::function<void (MirvaneProcessor&)>;

// The mean is that of the cheapest of `stretches` four-second stretches: time another process
// took from this one only ever adds to a stretch.
Spread measurePitchSpread (double sampleRate, int distinct, int blockSize, const Setup& extra = {}, int stretches = 1)
{
    Player player (sampleRate, blockSize);
    base (player.processor, 250.0f, 64.0f);
    if (distinct > 0)
        drawPitches (player.processor, distinct);
    else
        clearPitches (player.processor);
    if (extra)
        extra (player.processor);
    player.play (16.5);
    std::vector<double> times;
    double cheapestMean = 0.0;
    for (int s = 0; s < stretches; ++s)
    {
        const auto stretch = player.play (4.0);
        double total = 0.0;
        for (const double t : stretch)
            total += t;
        const double mean = total / (double) stretch.size();
        cheapestMean = s == 0 ? mean : std::min (cheapestMean, mean);
        times.insert (times.end(), stretch.begin(), stretch.end());
    }
    return { percentile (times, 0.5), percentile (times, 0.98), cheapestMean, player.budgetMs() };
}

// CPU per second of audio with 8 pitches, 64-sample blocks, at every rate a host may run at,
// against 48 kHz's. The taps cost in proportion to the rate; what the 8 pitches add on top
// (the same chain without pitch taken off) must not cost more at an odd or a high rate.
void reportRates()
{
    std::printf ("8 distinct pitches, 64-sample blocks, CPU per second of audio: the whole chain, and the pitches' part "
                 "(less the chain without pitch) against 48 kHz's (limit 1.5x)\n");
    struct Cost
    {
        double whole, pitches;
    };
    const auto costAt = [] (double rate) {
        constexpr int stretches = 3;
        const auto with = measurePitchSpread (rate, 8, 64, {}, stretches), without = measurePitchSpread (rate, 0, 64, {}, stretches);
        // Seconds of CPU per second of audio.
        return Cost { with.meanMs / with.budgetMs, (with.meanMs - without.meanMs) / with.budgetMs };
    };
    const auto reference = costAt (48000.0);
    for (const double rate : { 8000.0, 22050.0, 44056.0, 44100.0, 44144.0, 47952.0, 48000.0, 48048.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        const auto cost = rate == 48000.0 ? reference : costAt (rate);
        const double ratio = cost.pitches / reference.pitches;
        std::printf ("  %8.3f kHz: whole %5.1f %% of a core, pitches %5.1f %%, %.2fx 48 kHz's%s\n", rate / 1000.0, 100.0 * cost.whole,
                     100.0 * cost.pitches, ratio, ratio <= 1.5 ? "" : "  over the limit");
    }
}

// Full load (64 + 64 repeats) with `extra`, against the same load without (limit: `limit` more).
void reportAddedCost (const char* what, const Setup& extra, double limit)
{
    std::printf ("64 + 64 repeats at 250 ms, %s, against none (limit +%.0f %%)\n", what, 100.0 * limit);
    for (const auto& [rate, distinct, blockSize] : { std::tuple { 48000.0, 0, 64 }, std::tuple { 48000.0, 0, 32 },
                                                     std::tuple { 48000.0, 8, 64 }, std::tuple { 192000.0, 0, 64 } })
    {
        const auto plain = measurePitchSpread (rate, distinct, blockSize), drawn = measurePitchSpread (rate, distinct, blockSize, extra);
        const double more = drawn.meanMs / plain.meanMs - 1.0;
        std::printf ("  %3.0f kHz, %d pitches, %2d-sample blocks: mean %.1f -> %.1f %% of budget (%+.0f %%%s), p98 %.1f -> %.1f %%\n",
                     rate / 1000.0, distinct, blockSize, 100.0 * plain.meanMs / plain.budgetMs, 100.0 * drawn.meanMs / drawn.budgetMs,
                     100.0 * more, more <= limit ? "" : ", over the limit", 100.0 * plain.p98Ms / plain.budgetMs,
                     100.0 * drawn.p98Ms / drawn.budgetMs);
    }
}

void reportPitchSpread (double sampleRate, int distinct, int blockSize)
{
    const auto spread = measurePitchSpread (sampleRate, distinct, blockSize);
    std::printf ("  %3.0f kHz, %2d distinct pitches, %3d-sample blocks: median %.4f ms (%.1f %%), 98th percentile %.4f ms (%.1f %% of budget)\n",
                 sampleRate / 1000.0, distinct, blockSize, spread.medianMs, 100.0 * spread.medianMs / spread.budgetMs, spread.p98Ms,
                 100.0 * spread.p98Ms / spread.budgetMs);
}
} // namespace

// `--pitches` reports only the spread of blocks while many shifters run; `--pitches <distinct>`
// only that many distinct pitches; `--rates` the cost of 8 pitches at every rate; `--lanes` the
// cost of every repeat panned and toned; `--mod` that of every repeat swinging; `--changes`
// the slowest blocks after each change at one rate and block size.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bool pitchesOnly = argc > 1 && std::string (argv[1]) == "--pitches";
    if (argc > 1 && std::string (argv[1]) == "--rates")
    {
        reportRates();
        return 0;
    }
    if (argc > 1 && std::string (argv[1]) == "--lanes")
    {
        reportAddedCost ("every repeat panned and toned differently", [] (auto& p) { drawLanes (p, true); }, 0.3);
        return 0;
    }
    if (argc > 1 && std::string (argv[1]) == "--mod")
    {
        reportAddedCost ("every repeat swinging", swingRepeats, 0.25);
        return 0;
    }
    // `--changes <rate> <block>`: the slowest blocks after each change at that rate and block only.
    if (argc > 3 && std::string (argv[1]) == "--changes")
    {
        reportChanges (std::atof (argv[2]), std::atoi (argv[3]));
        return 0;
    }
    if (! pitchesOnly)
    {
        std::printf ("Slowest block after each change (median of trials) next to the median block\n");
        reportChanges (48000.0, 32);
        reportChanges (48000.0, 64);
        reportChanges (192000.0, 64);
        reportChanges (48000.0, 512);
        std::printf ("\n");
    }

    // No pitch at all is the rest of the chain: what the shifters add is the difference.
    // `--pitches <distinct> [rate]` measures that one case, at 48 kHz (or the rate) and 64-sample
    // blocks (for a profiler).
    if (pitchesOnly && argc > 2)
    {
        reportPitchSpread (argc > 3 ? std::atof (argv[3]) : 48000.0, std::atoi (argv[2]), 64);
        return 0;
    }
    std::printf ("Many shifters at once: 64 repeats a side at 250 ms\n");
    for (int blockSize : { 64, 512 })
        for (int distinct : { 0, 8, 48 })
            reportPitchSpread (48000.0, distinct, blockSize);
    // The same 64-sample time (1.33 ms) at the higher rates.
    reportPitchSpread (96000.0, 48, 128);
    reportPitchSpread (192000.0, 48, 256);
    reportPitchSpread (192000.0, 48, 64);
    return 0;
}
