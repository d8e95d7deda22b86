#include "PitchShifter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// The partials worth the careful work end at the top of hearing; above it a frame is left
// silent (and at 96 or 192 kHz that is most of its bins).
constexpr double audibleLimitHz = 20000.0;
// Frames are made for the audible band of the rate they are configured for. The block is 60 ms,
// so the bin width gives the rate.
constexpr double blockSeconds = 0.06;
// A sound out of silence may sound this share of a block (1 ms) before its onset: its attack
// starts a little before the point it has risen halfway.
constexpr double leadIn = 1.0 / 60.0;

// The block at the rate the frames are made at: a frame's worth of reduced samples and the
// reduction's own delay make up one block of the full rate.
struct Reduced
{
    int block, factor, delay;
};

Reduced reducedFor (int fullBlock)
{
    RateReduction reduction;
    reduction.prepare (fullBlock / blockSeconds, 1, 0);
    return { (fullBlock - reduction.delay()) / reduction.factor(), reduction.factor(), reduction.delay() };
}

std::int64_t ringSizeFor (int samples)
{
    std::int64_t size = 1;
    while (size < samples)
        size *= 2;
    return size;
}

inline std::size_t ringIndex (std::int64_t position, std::int64_t mask) noexcept
{
    return (std::size_t) ((std::uint64_t) position & (std::uint64_t) mask);
}

// Stores `count` samples into the ring from `position` on.
void storeIntoRing (std::vector<float>& ring, std::int64_t mask, std::int64_t position, const float* values, int count) noexcept
{
    for (int done = 0; done < count;)
    {
        const auto index = ringIndex (position + done, mask);
        const int length = (int) std::min<std::int64_t> (count - done, mask + 1 - (std::int64_t) index);
        std::copy (values + done, values + done + length, ring.data() + index);
        done += length;
    }
}

// out[i] = ring[position + i] * weights[i] for i in [0, count), the ring read in at most two runs.
void windowFromRing (float* __restrict out, const std::vector<float>& ring, std::int64_t mask, std::int64_t position,
                     const float* __restrict weights, int count) noexcept
{
    for (int done = 0; done < count;)
    {
        const auto index = ringIndex (position + done, mask);
        const int length = (int) std::min<std::int64_t> (count - done, mask + 1 - (std::int64_t) index);
        const float* in = ring.data() + index;
        for (int i = 0; i < length; ++i)
            out[done + i] = in[i] * weights[done + i];
        done += length;
    }
}

// ring[position + i] += values[i] * gain for i in [0, count).
void addIntoRing (std::vector<float>& ring, std::int64_t mask, std::int64_t position, const float* __restrict values,
                  float gain, int count) noexcept
{
    for (int done = 0; done < count;)
    {
        const auto index = ringIndex (position + done, mask);
        const int length = (int) std::min<std::int64_t> (count - done, mask + 1 - (std::int64_t) index);
        float* out = ring.data() + index;
        for (int i = 0; i < length; ++i)
            out[i] += values[done + i] * gain;
        done += length;
    }
}

// In eight running sums, so that the additions do not wait on each other and run as vector code.
constexpr int lanes = 8;

// Sum of ring[position + i]^2 * weights[i] for i in [0, count).
double weightedSquares (const std::vector<float>& ring, std::int64_t mask, std::int64_t position, const float* __restrict weights,
                        int count) noexcept
{
    double total = 0.0;
    for (int done = 0; done < count;)
    {
        const auto index = ringIndex (position + done, mask);
        const int length = (int) std::min<std::int64_t> (count - done, mask + 1 - (std::int64_t) index);
        const float* __restrict in = ring.data() + index;
        const float* __restrict w = weights + done;
        float sums[lanes] = {};
        int i = 0;
        for (; i + lanes <= length; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                sums[lane] += in[i + lane] * in[i + lane] * w[i + lane];
        for (; i < length; ++i)
            total += (double) in[i] * in[i] * w[i];
        for (const float sum : sums)
            total += sum;
        done += length;
    }
    return total;
}

// Sum of values[i]^2 and of values[i] * ring[position + i] for i in [0, count).
void selfAndPrior (const std::vector<float>& ring, std::int64_t mask, std::int64_t position, const float* __restrict values,
                   int count, double& self, double& prior) noexcept
{
    for (int done = 0; done < count;)
    {
        const auto index = ringIndex (position + done, mask);
        const int length = (int) std::min<std::int64_t> (count - done, mask + 1 - (std::int64_t) index);
        const float* __restrict out = ring.data() + index;
        const float* __restrict v = values + done;
        float selfSums[lanes] = {}, priorSums[lanes] = {};
        int i = 0;
        for (; i + lanes <= length; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
            {
                selfSums[lane] += v[i + lane] * v[i + lane];
                priorSums[lane] += v[i + lane] * out[i + lane];
            }
        for (; i < length; ++i)
        {
            self += (double) v[i] * v[i];
            prior += (double) v[i] * out[i];
        }
        for (int lane = 0; lane < lanes; ++lane)
        {
            self += selfSums[lane];
            prior += priorSums[lane];
        }
        done += length;
    }
}

double sumOfSquares (const float* values, int count) noexcept
{
    float sums[lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            sums[lane] += values[i + lane] * values[i + lane];
    double total = 0.0;
    for (; i < count; ++i)
        total += (double) values[i] * values[i];
    for (const float sum : sums)
        total += sum;
    return total;
}

std::vector<float> hannWindow (int length)
{
    std::vector<float> window ((size_t) length);
    for (int i = 0; i < length; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / length));
    return window;
}

// A frame's samples from its centre on, then the ones before it: the order the FFT takes them.
std::vector<float> turnedByHalf (const std::vector<float>& window)
{
    std::vector<float> turned (window.size());
    const size_t half = window.size() / 2;
    std::rotate_copy (window.begin(), window.begin() + (long) half, window.end(), turned.begin());
    return turned;
}
} // namespace

int PitchShifter::frameSize (int fullBlock)
{
    return fastFftSizeAtMost (reducedFor (fullBlock).block);
}

void PitchShifter::configure (int newBlockLength, int newInterval, double transposeFactor, ShifterWork* sharedWork)
{
    fullBlockLength = std::max (16, newBlockLength);
    factor = transposeFactor;
    passThrough = factor == 1.0;
    // The block is 60 ms, so it gives the rate.
    const double sampleRate = fullBlockLength / blockSeconds;
    const auto plan = passThrough ? Reduced { fullBlockLength, 1, 0 } : reducedFor (fullBlockLength);
    blockLength = plan.block;
    reduction.prepare (passThrough ? 0.0 : sampleRate, maxChunk, fullBlockLength - plan.delay - plan.factor * plan.block);
    for (auto& channel : reduced)
        channel.assign (plan.factor > 1 ? (size_t) (maxChunk / plan.factor + 2) : 0, 0.0f);
    interval = std::clamp (newInterval / plan.factor, 1, blockLength / 2);
    fftSize = fastFftSizeAtMost (blockLength);

    const double binHz = sampleRate / plan.factor / fftSize;
    const double limit = std::min (audibleLimitHz / binHz, fftSize / 2.0);
    geometry = { fftSize, interval, factor, (int) std::min (fftSize / 2.0 + 1.0, std::ceil (limit / std::max (factor, 1.0))),
                 (int) std::ceil (limit) };

    ownWork.reset();
    work = nullptr;
    if (! passThrough)
    {
        if (sharedWork != nullptr && sharedWork->fftSize() == fftSize)
            work = sharedWork;
        else
        {
            ownWork = std::make_unique<ShifterWork> (fftSize);
            work = ownWork.get();
        }
    }
    history.allocate (passThrough ? 0 : fftSize / 2 + 1);
    onsets.configure (fftSize, interval);
    makeWindows();

    mask = ringSizeFor (blockLength + maxChunk) - 1;
    for (int c = 0; c < numChannels; ++c)
    {
        inputRing[(size_t) c].assign ((size_t) mask + 1, 0.0f);
        outputRing[(size_t) c].assign (passThrough ? 0 : (size_t) mask + 1, 0.0f);
    }
    sumRing.assign (passThrough ? 0 : (size_t) mask + 1, 0.0f);
    gridOffset = 0;
    reset();
}

// Overlap-adding frames `interval` apart sums the product of both windows periodically;
// dividing the synthesis window by that sum makes the reconstruction exact for any interval.
void PitchShifter::makeWindows()
{
    analysisWindow.clear();
    synthesisWindow.clear();
    if (passThrough)
        return;
    const auto window = hannWindow (fftSize);
    std::vector<double> overlapSum ((size_t) interval, 0.0);
    for (int i = 0; i < fftSize; ++i)
        overlapSum[(size_t) (i % interval)] += (double) window[(size_t) i] * window[(size_t) i];
    std::vector<float> synthesis ((size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        synthesis[(size_t) i] = (float) (window[(size_t) i] / (overlapSum[(size_t) (i % interval)] * fftSize));
    analysisWindow = turnedByHalf (window);
    synthesisWindow = turnedByHalf (synthesis);
    std::vector<float> product ((size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        product[(size_t) i] = window[(size_t) i] * synthesis[(size_t) i] * (float) fftSize;
    overlapLevel.prepare (product, interval);
}

std::size_t PitchShifter::memoryBytes() const
{
    std::size_t bytes = (analysisWindow.capacity() + synthesisWindow.capacity() + sumRing.capacity()
                         + overlapLevel.selfWeights.capacity() + overlapLevel.priorWeights.capacity()) * sizeof (float)
                        + reduction.bytes() + (reduced[0].capacity() + reduced[1].capacity()) * sizeof (float);
    for (int c = 0; c < numChannels; ++c)
        bytes += (inputRing[(size_t) c].capacity() + outputRing[(size_t) c].capacity()) * sizeof (float);
    return bytes + history.bytes() + (ownWork != nullptr ? ownWork->bytes() : 0);
}

void PitchShifter::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (inputRing[(size_t) c].begin(), inputRing[(size_t) c].end(), 0.0f);
        std::fill (outputRing[(size_t) c].begin(), outputRing[(size_t) c].end(), 0.0f);
    }
    std::fill (sumRing.begin(), sumRing.end(), 0.0f);
    reduction.reset();
    history.clear();
    onsets.reset();
    silentBefore.fill (true);
    samplesIn = 0;
    outputCleared = -blockLength;
    findFirstFrame();
}

// The first frame is the first that reaches sample 0: earlier ones hold only silence.
void PitchShifter::findFirstFrame() noexcept
{
    nextFrame = 0;
    while (frameStart (nextFrame - 1) + fftSize > 0)
        --nextFrame;
}

// A frame completes when its last sample arrives, fftSize samples after its first.
void PitchShifter::setFramePhase (int completionPhase) noexcept
{
    if (passThrough)
        return;
    completionPhase /= reduction.factor();
    gridOffset = (int) (((completionPhase - fftSize) % interval + interval) % interval);
    findFirstFrame();
}

std::int64_t PitchShifter::frameStart (std::int64_t frame) const noexcept
{
    return frame * interval + gridOffset;
}

void PitchShifter::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int length = std::min (maxChunk, numSamples - start);
        const float* in[numChannels] = { input[0] + start, input[1] + start };
        float* out[numChannels] = { output[0] + start, output[1] + start };
        if (reduction.halvings() > 0)
            processReduced (in, out, length);
        else
            processChunk (in, out, length);
    }
}

void PitchShifter::processReduced (const float* const* input, float* const* output, int numSamples) noexcept
{
    const int count = processLeavingReduced (input, numSamples);
    for (int c = 0; c < numChannels; ++c)
        reduction.restore (c, reduced[(size_t) c].data(), count, output[c], numSamples);
}

int PitchShifter::processLeavingReduced (const float* const* input, int numSamples) noexcept
{
    int count = 0;
    for (int c = 0; c < numChannels; ++c)
        count = reduction.reduce (c, input[c], numSamples, reduced[(size_t) c].data());
    float* shifted[numChannels] = { reduced[0].data(), reduced[1].data() };
    processChunk (shifted, shifted, count);
    return count;
}

void PitchShifter::processChunk (const float* const* input, float* const* output, int numSamples) noexcept
{
    // All input is stored before any output is written, so input and output may share memory.
    for (int c = 0; c < numChannels; ++c)
        storeIntoRing (inputRing[(size_t) c], mask, samplesIn, input[c], numSamples);
    const std::int64_t firstOut = samplesIn;
    samplesIn += numSamples;

    if (passThrough)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                output[c][i] = inputRing[(size_t) c][ringIndex (firstOut + i - blockLength, mask)];
        return;
    }

    for (std::int64_t n = firstOut; n < samplesIn; ++n)
        sumRing[ringIndex (n, mask)] = inputRing[0][ringIndex (n, mask)] + inputRing[1][ringIndex (n, mask)];

    // Output sample n reads the frames' sum at n - blockLength, which the frames made so far
    // have completed: a frame adds from its first sample on, and is made one frame length later.
    while (frameStart (nextFrame) + fftSize <= samplesIn)
        makeFrame (frameStart (nextFrame++));

    for (int c = 0; c < numChannels; ++c)
    {
        auto& ring = outputRing[(size_t) c];
        for (int i = 0; i < numSamples; ++i)
        {
            float& sample = ring[ringIndex (firstOut + i - blockLength, mask)];
            output[c][i] = sample;
            sample = 0.0f;
        }
    }
}

void PitchShifter::makeFrame (std::int64_t first) noexcept
{
    std::array<double, numChannels> energy {};
    bool anySound = false;
    for (int c = 0; c < numChannels; ++c)
    {
        energy[(size_t) c] = analyse (c, first);
        anySound = anySound || energy[(size_t) c] > 0.0;
    }
    const bool wasSilent = silentBefore[0] && silentBefore[1];
    for (int c = 0; c < numChannels; ++c)
        silentBefore[(size_t) c] = energy[(size_t) c] == 0.0;
    if (! anySound && wasSilent)
        return;

    const std::complex<float>* in[numChannels] {};
    std::complex<float>* out[numChannels] {};
    for (int c = 0; c < numChannels; ++c)
    {
        in[c] = energy[(size_t) c] > 0.0 ? work->spectra[(size_t) c].data() : nullptr;
        out[c] = work->shifted[(size_t) c].data();
    }
    const auto verdict = onsets.look (sumRing.data(), mask, first, energy[0] + energy[1]);
    if (verdict.found)
        history.markOnset();
    shiftSpectrum (in, out, numChannels, geometry, verdict.onset, history, work->shift);

    // A sound out of silence has nothing before it: whatever a frame would put there is the
    // frame's error spread in time, heard as an echo ahead of a click.
    const int silentUpTo = verdict.outOfSilence ? (int) std::floor (verdict.onset.offset + fftSize / 2 - leadIn * blockLength) : 0;
    for (int c = 0; c < numChannels; ++c)
        if (in[c] != nullptr)
            synthesise (c, std::clamp (silentUpTo, 0, fftSize));
    addFrames (in, first);
}

// Windows the channel's frame, turned so that the window's centre comes first, and keeps its
// spectrum. Returns the windowed energy; a silent frame is not transformed.
double PitchShifter::analyse (int channel, std::int64_t first) noexcept
{
    float* time = work->fft.timeData();
    const int half = fftSize / 2;
    windowFromRing (time, inputRing[(size_t) channel], mask, first + half, analysisWindow.data(), fftSize - half);
    windowFromRing (time + (fftSize - half), inputRing[(size_t) channel], mask, first, analysisWindow.data() + (fftSize - half), half);
    const double energy = sumOfSquares (time, fftSize);
    if (energy > 0.0)
    {
        work->fft.forward();
        std::copy (work->fft.bins(), work->fft.bins() + fftSize / 2 + 1, work->spectra[(size_t) channel].begin());
    }
    return energy;
}

void PitchShifter::synthesise (int channel, int silentUpTo) noexcept
{
    const auto& shifted = work->shifted[(size_t) channel];
    std::copy (shifted.begin(), shifted.end(), work->fft.bins());
    work->fft.inverse();
    const float* time = work->fft.timeData();
    float* frame = work->frames[(size_t) channel].data();
    for (int j = 0; j < fftSize; ++j)
        frame[j] = time[j] * synthesisWindow[(size_t) j];
    const int half = fftSize / 2;
    for (int m = 0; m < silentUpTo; ++m)
        frame[(m + half) % fftSize] = 0.0f;
}

void PitchShifter::addFrames (const std::complex<float>* const* in, std::int64_t first) noexcept
{
    // The frames are kept turned: their centre, sample `half` of the frame, comes first.
    const int half = fftSize / 2;
    double self = 0.0, prior = 0.0, inSelf = 0.0, inPrior = 0.0;
    for (int c = 0; c < numChannels; ++c)
        if (in[c] != nullptr)
        {
            const float* frame = work->frames[(size_t) c].data();
            selfAndPrior (outputRing[(size_t) c], mask, first + half, frame, fftSize - half, self, prior);
            selfAndPrior (outputRing[(size_t) c], mask, first, frame + (fftSize - half), half, self, prior);
            inSelf += weightedSquares (inputRing[(size_t) c], mask, first, overlapLevel.selfWeights.data(), fftSize);
            inPrior += weightedSquares (inputRing[(size_t) c], mask, first, overlapLevel.priorWeights.data(), fftSize);
        }
    const float gain = overlapGain ({ self, prior, inSelf, inPrior, work->shift.partialShare }, overlapLevel.maxGain);
    for (int c = 0; c < numChannels; ++c)
        if (in[c] != nullptr)
        {
            const float* frame = work->frames[(size_t) c].data();
            addIntoRing (outputRing[(size_t) c], mask, first + half, frame, gain, fftSize - half);
            addIntoRing (outputRing[(size_t) c], mask, first, frame + (fftSize - half), gain, half);
        }
}
