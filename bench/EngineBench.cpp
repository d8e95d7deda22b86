// Each iteration processes one second of stereo audio at 48 kHz in 512-sample blocks, so the
// reported CPU time per iteration is the CPU time per second of audio.
#include "engine/DelayEngine.h"
#include "processor/MirvaneProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 48000 / 512 is 93.75, cut to 93 and raised to 94, so a "second" is really 48128 samples, about
// 0.3 % over.
constexpr int blocksPerSecond = (int) (sampleRate / blockSize) + 1;
// The last of 64 repeats at 250 ms sounds after 16 s; one more second leaves a margin. A longer
// delay or chain in fullLoad needs a larger value here.
constexpr int settleSeconds = 17;

juce::AudioBuffer<float> noiseBlock()
{
    // The fixed seed gives every benchmark and every run the same noise, between -0.25 and 0.25.
    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
    return buffer;
}

void set (MirvaneProcessor& p, const char* id, float plain)
{
    // The id must name an existing parameter, as the pointer is used unchecked. Values are given
    // in the parameter's own units and normalised to 0..1 for the host call.
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void fullLoad (MirvaneProcessor& p)
{
    set (p, "sync", 0);
    set (p, "timeL", 250);
    set (p, "repeatsL", 64);
    set (p, "mode", 0);
    set (p, "color", 50);
    set (p, "drive", 50);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Google
// Benchmark may call a benchmark more than once while choosing its iteration count, and each call
// builds and settles a new processor.
void runProcessor (benchmark::State& state, void (*configure) (MirvaneProcessor&))
{
    auto processor = std::make_unique<MirvaneProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    configure (*processor);

    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto playSecond = [&]
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            // processBlock writes its output over its input, so the noise is copied in again for
            // each block; otherwise the processor would be fed its own output. Passing true lets
            // the copy reuse the buffer's memory. The copy is part of the measured time.
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    // Until every repeat of a 64-repeat chain at 250 ms has been reached, the later ones
    // hold only silence and cost almost nothing: measure once the whole chain sounds.
    for (int second = 0; second < settleSeconds; ++second)
        playSecond();

    // Timing starts with this loop, which keeps construction, configuration and settling out of
    // the result.
    for (auto _ : state)
        playSecond();
}

void defaultSettings (benchmark::State& state)
{
    runProcessor (state, [] (MirvaneProcessor&) {});
}

void fullLoadWithoutPitch (benchmark::State& state)
{
    runProcessor (state, fullLoad);
}

void fullLoadPingPong (benchmark::State& state)
{
    runProcessor (state, [] (MirvaneProcessor& p)
    {
        fullLoad (p);
        set (p, "pingPong", 1);
    });
}

// Repeats carrying pitch: 8 + 8 repeats at 250 ms whose pitches use four shifters (+12, -12,
// +7, -5), and the same with every one of the 64 + 64 repeats on a pitch of its own.
void pitchedRepeats (benchmark::State& state)
{
    runProcessor (state, [] (MirvaneProcessor& p)
    {
        fullLoad (p);
        set (p, "repeatsL", 8);
        // Starts uninitialised; the loop below fills every step before setPitch reads them.
        PitchSteps steps;
        const int pitches[4] = { 12, -12, 7, -5 };
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i] = pitches[i % 4];
        p.setPitch (steps.data(), -1);
    });
}

void everyPitchAtOnce (benchmark::State& state)
{
    runProcessor (state, [] (MirvaneProcessor& p)
    {
        fullLoad (p);
        PitchSteps steps;
        // Runs through -24 to 24 in order: step 0 gives -24, step 24 gives 0, step 48 gives 24,
        // and step 49 starts again at -24.
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i] = (int) (i % 49) - 24;
        p.setPitch (steps.data(), -1);
    });
}

// Everything at once: the full load plus all twelve equaliser bands (mixed types, the cuts
// at 48 dB/oct), the imager at width 200 and ducking at 50.
void fullSignalPath (benchmark::State& state)
{
    runProcessor (state, [] (MirvaneProcessor& p)
    {
        fullLoad (p);
        // Indexed by band, so both sections get the same six types.
        const int types[6] = { 3, 0, 1, 7, 2, 4 };
        for (int section = 0; section < 2; ++section)
            for (int band = 0; band < 6; ++band)
            {
                // The text pointer belongs to a temporary string that lives only until the end of
                // this statement, which is long enough for set to use it.
                set (p, eqParamId (section, band, "On").toRawUTF8(), 1);
                set (p, eqParamId (section, band, "Type").toRawUTF8(), (float) types[band]);
                set (p, eqParamId (section, band, "Gain").toRawUTF8(), 4);
                set (p, eqParamId (section, band, "Slope").toRawUTF8(), 3);
            }
        set (p, "width", 200);
        set (p, "imager", 1);
        set (p, "duck", 50);
    });
}

// The floor: the same 128 taps doing only their segment writes and cubic reads, with the
// engine's read technique (whole-sample offset and four weights shared by a line per sample).
void bareKernel (benchmark::State& state)
{
    constexpr int taps = 64;
    std::vector<int> lengths, offsets;
    int total = 0;
    for (int i = 0; i < DelayEngine::numSegments; ++i)
    {
        // Segment i holds 20 / (i + 1) seconds, at most 8, plus 42 ms and 16 samples. Segment 63
        // is the shortest one used, with about 17030 samples, still more than the 12001 the read
        // goes back.
        lengths.push_back ((int) (std::min (20.0 / (i + 1), 8.0) * sampleRate) + (int) (0.042 * sampleRate) + 16);
        offsets.push_back (total);
        total += lengths.back();
    }
    // All segments of a channel lie end to end in one allocation, found through offsets. There
    // must be at least 64 of them, one for each tap.
    std::vector<float> lines[2] = { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    std::vector<int> writePositions (2 * taps, 0);
    std::vector<float> chain (blockSize), wet (blockSize);
    std::vector<int> back (blockSize);
    std::vector<std::array<float, 4>> weights (blockSize);
    const auto input = noiseBlock();
    // 12000.3 samples: the fraction makes all four interpolation weights non-zero.
    const double delay = 0.25 * sampleRate + 0.3;

    for (auto _ : state)
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int m = 0; m < blockSize; ++m)
            {
                // Rounding up to 12001 leaves f = 0.7, so reading 0.7 past the sample 12001 back
                // lands 12000.3 back. The Catmull-Rom weights are then about -0.03, 0.29, 0.82 and
                // -0.07, which sum to 1.
                back[(size_t) m] = (int) std::ceil (delay);
                const float f = (float) (back[(size_t) m] - delay), f2 = f * f, f3 = f2 * f;
                weights[(size_t) m] = { -0.5f * f + f2 - 0.5f * f3, 1.0f - 2.5f * f2 + 1.5f * f3,
                                        0.5f * f + 2.0f * f2 - 1.5f * f3, -0.5f * f2 + 0.5f * f3 };
            }
            for (int c = 0; c < 2; ++c)
            {
                // The taps run in series: each replaces chain with its delayed output, which the
                // next tap then writes to its own segment. No settling is needed, as the loop
                // takes the same path whatever the samples hold.
                std::copy (input.getReadPointer (c), input.getReadPointer (c) + blockSize, chain.begin());
                std::fill (wet.begin(), wet.end(), 0.0f);
                for (int t = 0; t < taps; ++t)
                {
                    float* segment = lines[c].data() + offsets[(size_t) t];
                    const int length = lengths[(size_t) t];
                    int& wp = writePositions[(size_t) (c * taps + t)];
                    for (int m = 0; m < blockSize; ++m)
                    {
                        segment[wp] = chain[(size_t) m];
                        // One wrap is enough because the distance back is shorter than every
                        // segment used.
                        int v = wp - back[(size_t) m];
                        if (v < 0)
                            v += length;
                        const auto& w = weights[(size_t) m];
                        float y;
                        // Nearly all reads take this branch, where the four neighbours are
                        // contiguous. The other wraps each index: at v = length - 1 the next two
                        // samples are at 0 and 1.
                        if (v >= 1 && v + 2 < length)
                            y = w[0] * segment[v - 1] + w[1] * segment[v] + w[2] * segment[v + 1] + w[3] * segment[v + 2];
                        else
                            y = w[0] * segment[v == 0 ? length - 1 : v - 1] + w[1] * segment[v]
                                + w[2] * segment[v + 1 >= length ? v + 1 - length : v + 1]
                                + w[3] * segment[v + 2 >= length ? v + 2 - length : v + 2];
                        // Overwriting in place is fine, since this sample's input has already been
                        // stored in the segment.
                        chain[(size_t) m] = y;
                        wet[(size_t) m] += y;
                        // wp refers into writePositions, so each tap continues where it stopped in
                        // the previous block.
                        if (++wp == length)
                            wp = 0;
                    }
                }
                // Nothing else reads wet, so without this the compiler could drop the summing.
                benchmark::DoNotOptimize (wet.data());
            }
        }
}
} // namespace

BENCHMARK (defaultSettings)->Unit (benchmark::kMillisecond);
BENCHMARK (fullLoadWithoutPitch)->Unit (benchmark::kMillisecond);
BENCHMARK (fullLoadPingPong)->Unit (benchmark::kMillisecond);
BENCHMARK (fullSignalPath)->Unit (benchmark::kMillisecond);
BENCHMARK (pitchedRepeats)->Unit (benchmark::kMillisecond);
BENCHMARK (everyPitchAtOnce)->Unit (benchmark::kMillisecond);
BENCHMARK (bareKernel)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Must be alive before any processor is built and until the last is destroyed; all of that
    // happens inside RunSpecifiedBenchmarks.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
