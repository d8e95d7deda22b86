#include "PitchShifter.h"

#include "LevelRise.h"
#include "TailOnset.h"
#include "engine/CubicRead.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Samples a cubic read reaches around its position (one behind, two ahead) plus one for the
// rounding of frame positions.
constexpr int cubicReach = 3;

// Shifting down two octaves could analyse six blocks' worth of FFT samples; four resolve the
// partials that matter at a third less cost.
constexpr double maxDownFftBlocks = 4.0;
// Shifting up, the analysis could grow towards two blocks; beyond one and three quarters it
// mostly costs, since frames come more often the higher the shift.
constexpr double maxUpFftBlocks = 1.75;

// A frame whose energy grows this many times over the previous one's holds an onset.
constexpr double onsetEnergyJump = 2.0;
// The onset lies where the level rises most, compared over a quarter block (15 ms) either side:
// longer than the period of a low note, so its waveform does not pass for a rise.
constexpr int onsetSpanBlocks = 4;
// A rise smaller than this is the frame filling with a sound already there, not its start.
constexpr double minOnsetRise = 2.0;
// Where fewer than a span's samples follow, only a step out of silence counts.
constexpr double riseOutOfSilence = 1000.0;
// The attack is placed where the sound has risen halfway, in 1 ms windows: a plucked note's
// start, or some way into a swell, whose body the moved frame would otherwise squeeze after it.
constexpr int attackWindowsPerSpan = 15;
// A frame whose spectrum holds this share of new energy, and several times the share its
// recent frames held, may hold a note starting on a tail. Noise or a trembling tone renews
// some of a frame's energy all the time; a note starting stands out against that. The usual
// share is followed over a block. The share is for frames a frame interval of input apart:
// frames that come more often (shifting up) each see less of the note arrive.
constexpr double tailOnsetShare = 0.1;
constexpr double tailOnsetShareOverUsual = 2.0;
// The predictor that finds it is fitted from an eighth of the frame up to the last hop before
// its centre, and its error is watched in 1 ms windows (a sixtieth of a block).
constexpr int fitStartParts = 8;
constexpr int errorWindowsPerBlock = 60;
// Where the splitting frame's analysis window falls below this, its samples are not divided by it.
constexpr float leastDividedWindow = 0.05f;

std::int64_t ringSizeFor (double samples)
{
    std::int64_t size = 1;
    while ((double) size < samples)
        size *= 2;
    return size;
}

// out[i] = a[i] * b[i]: the three never overlap, which lets the loop run in vector code.
void multiplyInto (float* __restrict out, const float* __restrict a, const float* __restrict b, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = a[i] * b[i];
}

// In four running sums, so that the additions do not wait on each other.
double sumOfSquares (const float* values, int count) noexcept
{
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[lane] += (double) values[i + lane] * values[i + lane];
    for (; i < count; ++i)
        sums[0] += (double) values[i] * values[i];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

std::vector<float> hannWindow (int length)
{
    std::vector<float> window ((size_t) length);
    for (int i = 0; i < length; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / length));
    return window;
}

inline std::size_t ringIndex (std::int64_t position, std::int64_t mask) noexcept
{
    return (std::size_t) ((std::uint64_t) position & (std::uint64_t) mask);
}

// Adds values[i] * weights[i] for i in [begin, end) into the ring from `position` + begin on,
// in at most two plain runs.
void addIntoRing (std::vector<float>& ring, std::int64_t mask, std::int64_t position, const float* values, const float* weights,
                  int begin, int end) noexcept
{
    while (begin < end)
    {
        const auto index = ringIndex (position + begin, mask);
        const int length = (int) std::min<std::int64_t> (end - begin, mask + 1 - (std::int64_t) index);
        float* out = ring.data() + index;
        for (int i = 0; i < length; ++i)
            out[i] += values[begin + i] * weights[begin + i];
        begin += length;
    }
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

inline float readRingCubic (const std::vector<float>& ring, std::int64_t mask, double position) noexcept
{
    const double whole = std::floor (position);
    const auto base = (std::int64_t) whole;
    float w[4];
    cubicWeights ((float) (position - whole), w);
    return w[0] * ring[ringIndex (base - 1, mask)] + w[1] * ring[ringIndex (base, mask)]
           + w[2] * ring[ringIndex (base + 1, mask)] + w[3] * ring[ringIndex (base + 2, mask)];
}
} // namespace

int PitchShifter::largestFftSize (int blockLength)
{
    return (int) (maxDownFftBlocks * blockLength);
}

void PitchShifter::configure (int newBlockLength, int newInterval, double transposeFactor, const FftScratch* sharedScratch)
{
    blockLength = std::max (16, newBlockLength);
    interval = std::clamp (newInterval, 1, blockLength / 2);
    factor = transposeFactor;
    passThrough = factor == 1.0;
    stretchUp = factor > 1.0;
    outputRate = stretchUp ? factor : 1.0;

    chooseFrameSizes();
    makeWindows();

    fft = FftPlan();
    ownScratch = FftScratch();
    if (! passThrough)
    {
        const bool shared = sharedScratch != nullptr && sharedScratch->capacity() >= fftSize;
        if (! shared)
            ownScratch = FftScratch (fftSize);
        const FftScratch& scratch = shared ? *sharedScratch : ownScratch;
        fft = FftPlan (fftSize, scratch);
        spareTime = scratch.spareTime();
        spareBins = scratch.spareBins();
    }
    for (auto& history : histories)
        history.allocate (passThrough ? 0 : geometry.usedBins);
    lockScratch.allocate (passThrough ? 0 : geometry.usedBins);

    allocateRings();
    reset();
}

// The analysis window spans as much input as the one-block latency allows once the synthesis
// window is paid for. Shifting up, that is one block plus what the faster read saves. Shifting
// down, the synthesis window is half a block, which leaves one and a half blocks of input, read
// slower (so more FFT samples): enough to resolve the partials of a chord moved down.
void PitchShifter::chooseFrameSizes()
{
    const int synthesisLength = stretchUp || passThrough ? blockLength : blockLength / 2;
    if (passThrough)
        fftSize = blockLength;
    else if (stretchUp)
        fftSize = fastFftSizeAtMost ((int) std::min (2.0 * blockLength - synthesisLength / factor - 4 * cubicReach,
                                                     maxUpFftBlocks * blockLength));
    else
        fftSize = fastFftSizeAtMost ((int) std::min ((2.0 * blockLength - synthesisLength - 4 * cubicReach) / factor,
                                                     maxDownFftBlocks * blockLength));
    synthesisStart = fftSize / 2 - synthesisLength / 2;

    geometry.fftSize = fftSize;
    geometry.numBins = fftSize / 2 + 1;
    geometry.usedBins = (int) std::ceil (fftSize / (2.0 * std::max (factor, 1.0 / factor)));
    geometry.synthesisHop = interval;
    geometry.synthesisLength = synthesisLength;
}

// Overlap-adding frames `interval` apart sums the product of both windows periodically;
// dividing the synthesis window by that sum makes the reconstruction exact.
void PitchShifter::makeWindows()
{
    analysisWindow.clear();
    synthesisWindow.clear();
    if (passThrough)
        return;

    const int synthesisLength = geometry.synthesisLength;
    analysisWindow = hannWindow (fftSize);
    synthesisWindow = hannWindow (synthesisLength);
    std::vector<double> overlapSum ((size_t) interval, 0.0);
    const int firstOffset = synthesisStart - fftSize / 2;
    const auto phaseOf = [&] (int i) { return (size_t) (((firstOffset + i) % interval + interval) % interval); };
    for (int i = 0; i < synthesisLength; ++i)
        overlapSum[phaseOf (i)] += (double) analysisWindow[(size_t) (synthesisStart + i)] * synthesisWindow[(size_t) i];
    for (int i = 0; i < synthesisLength; ++i)
        synthesisWindow[(size_t) i] = (float) (synthesisWindow[(size_t) i] / (overlapSum[phaseOf (i)] * fftSize));
}

// Each ring holds what is still to be read plus one chunk arriving.
void PitchShifter::allocateRings()
{
    const double inputSpan = passThrough ? blockLength + maxChunk : stretchUp ? fftSize + maxChunk : maxChunk;
    const double analysisSpan = passThrough || stretchUp ? 0.0 : fftSize + maxChunk / factor;
    const double outputSpan = passThrough ? 0.0 : outputRate * (blockLength + maxChunk) + geometry.synthesisLength;
    inputMask = ringSizeFor (inputSpan + 4 * cubicReach) - 1;
    analysisMask = ringSizeFor (analysisSpan + 4 * cubicReach) - 1;
    outputMask = ringSizeFor (outputSpan + 4 * cubicReach) - 1;
    for (int c = 0; c < numChannels; ++c)
    {
        inputRing[(size_t) c].assign ((size_t) inputMask + 1, 0.0f);
        analysisRing[(size_t) c].assign (analysisSpan > 0.0 ? (size_t) analysisMask + 1 : 0, 0.0f);
        outputRing[(size_t) c].assign (outputSpan > 0.0 ? (size_t) outputMask + 1 : 0, 0.0f);
    }
}

std::size_t PitchShifter::memoryBytes() const
{
    std::size_t bytes = (analysisWindow.capacity() + synthesisWindow.capacity()) * sizeof (float);
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& h = histories[(size_t) c];
        bytes += (inputRing[(size_t) c].capacity() + analysisRing[(size_t) c].capacity() + outputRing[(size_t) c].capacity())
                 * sizeof (float);
        bytes += (h.analysis.capacity() + h.synthesis.capacity()) * sizeof (std::complex<float>);
    }
    return bytes + lockScratch.bytes() + ownScratch.bytes();
}

void PitchShifter::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (auto* ring : { &inputRing[(size_t) c], &analysisRing[(size_t) c], &outputRing[(size_t) c] })
            std::fill (ring->begin(), ring->end(), 0.0f);
        histories[(size_t) c].clear();
        onsetTracks[(size_t) c] = {};
        tailOnsets[(size_t) c] = {};
        silence[(size_t) c] = {};
        heldFrom[(size_t) c] = std::numeric_limits<std::int64_t>::min();
    }
    samplesIn = 0;
    analysisSamples = 0;
    outputCleared = (std::int64_t) std::floor (-outputRate * blockLength) - cubicReach;
    findFirstFrame();
}

// Output sample n reads the overlap-added buffer at outputRate * (n - blockLength). The first
// frame is the first that reaches analysis sample 0: earlier ones hold only silence.
void PitchShifter::findFirstFrame() noexcept
{
    nextFrame = 0;
    while (frameStart (nextFrame - 1) + fftSize > 0)
        --nextFrame;
}

// A frame centred on output-buffer position p completes once the input reaches
// p / factor + fftSize / 2 (shifting up, where the buffer runs `factor` times faster than the
// input) or p + factor * fftSize / 2 (shifting down). Moving the grid changes no frame's
// content or latency, and the windows' overlap normalisation, being periodic, stays the same.
void PitchShifter::setFramePhase (int completionPhase) noexcept
{
    if (passThrough)
        return;
    const double natural = stretchUp ? fftSize / 2.0 : factor * fftSize / 2.0;
    const double offset = std::fmod ((completionPhase - natural) * outputRate, (double) interval);
    gridOffset = (int) std::lround (offset < 0.0 ? offset + interval : offset) % interval;
    findFirstFrame();
}

// Frames sit `interval` apart in the output buffer, so interval / factor apart in the analysed
// samples, rounded to whole samples: the phase vocoder is told each frame's actual distance.
std::int64_t PitchShifter::frameStart (std::int64_t frame) const noexcept
{
    return (std::int64_t) std::llround ((double) (frame * interval + gridOffset) / factor) - fftSize / 2;
}

void PitchShifter::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int length = std::min (maxChunk, numSamples - start);
        const float* in[numChannels] = { input[0] + start, input[1] + start };
        float* out[numChannels] = { output[0] + start, output[1] + start };
        processChunk (in, out, length);
    }
}

void PitchShifter::processChunk (const float* const* input, float* const* output, int numSamples) noexcept
{
    // All input is stored before any output is written, so input and output may share memory.
    for (int c = 0; c < numChannels; ++c)
        storeIntoRing (inputRing[(size_t) c], inputMask, samplesIn, input[c], numSamples);
    samplesIn += numSamples;
    const std::int64_t firstOut = samplesIn - numSamples;

    if (passThrough)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                output[c][i] = inputRing[(size_t) c][ringIndex (firstOut + i - blockLength, inputMask)];
        return;
    }

    if (stretchUp)
        analysisSamples = samplesIn;
    else
        resampleInput();

    // A frame is made as soon as its samples are complete; with one block of latency that is
    // always before the first output it touches is read.
    while (frameStart (nextFrame) + fftSize <= analysisSamples)
    {
        const int analysisHop = (int) std::max<std::int64_t> (1, frameStart (nextFrame) - frameStart (nextFrame - 1));
        for (int c = 0; c < numChannels; ++c)
        {
            analyseFrame (c, nextFrame, analysisHop);
            if (staysSilent (c))
                passSilentFrame (c, analysisHop);
            else
                synthesiseFrame (c, nextFrame, analysisHop);
            silence[(size_t) c].before = silence[(size_t) c].now;
        }
        ++nextFrame;
    }

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            output[c][i] = readOutput (c, firstOut + i);
    clearConsumedOutput ((std::int64_t) std::floor (outputRate * (double) (samplesIn - 1 - blockLength)) - 1);
}

// Shifting down, the input is read `factor` samples per step, which lowers every frequency by
// the factor and lengthens the signal; the frames of that are later squeezed back together.
void PitchShifter::resampleInput() noexcept
{
    for (;; ++analysisSamples)
    {
        const double position = (double) analysisSamples * factor;
        if ((std::int64_t) position + 2 >= samplesIn)
            break;
        for (int c = 0; c < numChannels; ++c)
            analysisRing[(size_t) c][ringIndex (analysisSamples, analysisMask)] = readRingCubic (inputRing[(size_t) c], inputMask, position);
    }
}

void PitchShifter::analyseFrame (int channel, std::int64_t frame, int analysisHop) noexcept
{
    const auto& ring = framedRing (channel);
    const std::int64_t mask = framedMask();
    const std::int64_t first = frameStart (frame);
    float* time = fft.timeData();
    // The frame is at most two runs of the ring, each windowed in one plain loop.
    const auto startIndex = (std::int64_t) ringIndex (first, mask);
    const int firstRun = (int) std::min<std::int64_t> (fftSize, mask + 1 - startIndex);
    multiplyInto (time, ring.data() + startIndex, analysisWindow.data(), firstRun);
    multiplyInto (time + firstRun, ring.data(), analysisWindow.data() + firstRun, fftSize - firstRun);
    const double energy = sumOfSquares (time, fftSize);
    silence[(size_t) channel].now = energy == 0.0;
    onsets[(size_t) channel] = findOnset (channel, first, energy, analysisHop);
}

// An onset is looked for when a frame's energy jumps, and followed while its place in the
// output is still ahead. It starts where the level rises most, and is placed where the sound
// has risen halfway from there, not at the frame's energy centre: a note rings on after its
// start, which would pull the centre late. The search starts half a hop before the centre,
// where samples begin to weigh more than in the frame before; an onset found where the last
// one is expected is that one, passing through.
FrameOnset PitchShifter::findOnset (int channel, std::int64_t first, double energy, int analysisHop) noexcept
{
    auto& track = onsetTracks[(size_t) channel];
    const bool jump = energy > onsetEnergyJump * track.previousEnergy;
    const bool pending = histories[(size_t) channel].onsetPending;
    track.previousEnergy = energy;
    track.offset -= analysisHop;
    if (! jump && ! pending)
        return {};

    const auto& ring = framedRing (channel);
    const std::int64_t mask = framedMask();
    const int span = (int) (blockLength / onsetSpanBlocks / (stretchUp ? 1.0 : factor));
    const LevelRise rise = strongestRise (ring.data(), mask, first, fftSize, fftSize / 2 - analysisHop / 2, span, riseOutOfSilence);
    const int attack = halfRisen (ring.data(), mask, first, fftSize, rise.position, 2 * span, span / attackWindowsPerSpan);
    const double offset = attack - 0.5 * fftSize;
    const bool known = track.active && std::abs (offset - track.offset) < 0.5 * span;
    if (! pending && (known || rise.ratio < minOnsetRise))
        return {};
    track = { energy, offset, true };
    return { true, offset };
}

// A note that starts on a ringing tail does not double a frame's energy. It is looked for when
// a good share of the frame's spectrum is new, then followed until the frame that holds it in
// the last hop before its centre: that frame places it. Onsets out of silence, and the ones
// those leave behind, are the other detector's.
bool PitchShifter::tailOnsetDue (int channel, std::int64_t frame, int analysisHop) noexcept
{
    auto& tail = tailOnsets[(size_t) channel];
    const auto& history = histories[(size_t) channel];
    const double share = newEnergyShare (fft.bins(), history.analysis, geometry.usedBins);
    const double inputHop = stretchUp ? analysisHop : analysisHop * factor;
    const bool standsOut = share >= tailOnsetShare * inputHop / interval && share >= tailOnsetShareOverUsual * tail.usualShare;
    tail.usualShare += (share - tail.usualShare) * std::min (1.0, inputHop / blockLength);
    // Right after a placed onset the new energy is still that onset's.
    const bool justPlaced = tail.lastPlaced > -0.5 * geometry.synthesisLength;
    if (! tail.ahead && standsOut && ! justPlaced)
    {
        const auto& ring = framedRing (channel);
        const std::int64_t mask = framedMask();
        // Looked for up to where this frame's output reaches: a note starting further on is
        // found by a later frame, in time to be held back from the frames that would show it.
        const int step = stretchUp ? 1 : (int) (1.0 / factor);
        const int window = std::max (1, blockLength / errorWindowsPerBlock);
        const int searchTo = std::min (fftSize / 2 + geometry.synthesisLength / 2, fftSize - (window + 1) * step);
        const int start = firstUnpredicted (ring.data(), mask, frameStart (frame), fftSize / fitStartParts, fftSize / 2 - analysisHop,
                                            searchTo, step, window, spareTime, reinterpret_cast<float*> (spareBins));
        const double offset = start - 0.5 * fftSize;
        const auto& track = onsetTracks[(size_t) channel];
        const double known = 0.25 * analysisHop;
        const bool placed = std::abs (offset - tail.lastPlaced) < known || (track.active && std::abs (offset - track.offset) < known);
        if (start >= 0 && ! placed)
        {
            tail.ahead = true;
            tail.offset = offset;
        }
    }
    if (! tail.ahead || tail.offset >= 0.0)
        return false;
    tail.ahead = false;
    tail.lastPlaced = tail.offset;
    return tail.offset >= -analysisHop;
}

void PitchShifter::synthesiseFrame (int channel, std::int64_t frame, int analysisHop) noexcept
{
    fft.forward();
    auto& tail = tailOnsets[(size_t) channel];
    tail.offset -= analysisHop;
    tail.lastPlaced -= analysisHop;
    const FrameOnset onset = onsets[(size_t) channel];
    if (onset.present)
        tail.ahead = false;
    else if (tailOnsetDue (channel, frame, analysisHop))
    {
        synthesiseSplitFrame (channel, frame, analysisHop, { true, tail.lastPlaced });
        return;
    }
    else if (tail.ahead)
        holdBackNewEnergy (fft.bins(), histories[(size_t) channel].analysis, geometry.usedBins);

    const double delay = lockPhases (fft.bins(), geometry, analysisHop, onset, histories[(size_t) channel], lockScratch);
    fft.inverse();
    clearWrapped (delay);

    // Samples before the consumed mark were read already; their slots now hold later output.
    auto& ring = outputRing[(size_t) channel];
    const float* time = fft.timeData() + synthesisStart;
    const std::int64_t firstPosition = synthesisPosition (frame);
    const int synthesisLength = (int) synthesisWindow.size();
    const std::int64_t from = std::max (outputCleared, heldFrom[(size_t) channel]);
    addIntoRing (ring, outputMask, firstPosition, time, synthesisWindow.data(),
                 (int) std::clamp<std::int64_t> (from - firstPosition, 0, synthesisLength), synthesisLength);
}

// After a silent frame both remembered spectra are zero, so a second one would find no peak,
// no onset and no new energy, and add nothing to the output; unless an onset is still waiting
// for its place, which silence does not cancel.
bool PitchShifter::staysSilent (int channel) const noexcept
{
    const auto& quiet = silence[(size_t) channel];
    return quiet.now && quiet.before && ! histories[(size_t) channel].onsetPending && ! tailOnsets[(size_t) channel].ahead;
}

// What such a frame changes: the tail-onset tracker's clock and its usual share of new energy
// (none in silence), and the count of frames still to follow an onset bin by bin.
void PitchShifter::passSilentFrame (int channel, int analysisHop) noexcept
{
    auto& tail = tailOnsets[(size_t) channel];
    tail.offset -= analysisHop;
    tail.lastPlaced -= analysisHop;
    const double inputHop = stretchUp ? analysisHop : analysisHop * factor;
    tail.usualShare -= tail.usualShare * std::min (1.0, inputHop / blockLength);
    auto& history = histories[(size_t) channel];
    if (history.transientFrames > 0)
        --history.transientFrames;
}

// The frame that places a note starting on a ringing tail. Up to the onset it is made like any
// other frame, with the new note held back; from the onset on it starts afresh from its
// analysed phases, moved so that the onset lands where the stretch puts it, and holds the
// output alone until the frames after it take over. So no frame carries the note ahead of its
// attack, and none carries the tail's old phases past it: the tail changes phase under the
// attack, where it is not heard.
void PitchShifter::synthesiseSplitFrame (int channel, std::int64_t frame, int analysisHop, FrameOnset onset) noexcept
{
    auto& history = histories[(size_t) channel];
    const int numBins = fftSize / 2 + 1;
    std::copy (fft.bins(), fft.bins() + numBins, spareBins);
    holdBackNewEnergy (fft.bins(), history.analysis, geometry.usedBins);
    lockPhases (fft.bins(), geometry, analysisHop, {}, history, lockScratch);
    fft.inverse();
    std::copy (fft.timeData(), fft.timeData() + fftSize, spareTime);

    std::copy (spareBins, spareBins + numBins, fft.bins());
    const double delay = lockPhases (fft.bins(), geometry, analysisHop, onset, history, lockScratch);
    // The frames after this one follow the onset bin by bin only while their output overlaps
    // this one's; shifting down, none reaches back to the onset, and they lock to their peaks
    // at once. Following costs a rotation per bin, where locking costs one per peak.
    history.transientFrames = stretchUp ? std::min (history.transientFrames, geometry.synthesisLength / interval) : 0;
    fft.inverse();
    clearWrapped (delay);
    const float* restarted = fft.timeData();

    auto& ring = outputRing[(size_t) channel];
    const std::int64_t firstPosition = synthesisPosition (frame);
    const int synthesisLength = (int) synthesisWindow.size();
    const int centre = fftSize / 2 - synthesisStart;
    const int onsetAt = std::clamp (centre + (int) std::ceil (onset.offset * geometry.synthesisHop / analysisHop), 0, centre);
    heldFrom[(size_t) channel] = firstPosition + onsetAt;
    const int reach = synthesisLength / interval + 1;
    for (int i = (int) std::clamp<std::int64_t> (outputCleared - firstPosition, 0, synthesisLength); i < synthesisLength; ++i)
    {
        const int offset = i - centre;
        const int m = synthesisStart + i;
        // The frames after this one would add this much here; the frames' weights sum to one.
        double later = 0.0;
        for (int q = 1; q <= reach; ++q)
            later += overlapWeight (offset - q * interval);
        auto& out = ring[ringIndex (firstPosition + i, outputMask)];
        if (i < onsetAt)
        {
            // This frame stands in for the frames after it, which leave this part out.
            const float window = analysisWindow[(size_t) m];
            const double standIn = window > leastDividedWindow ? later / (window * fftSize) : 0.0;
            out += (float) (spareTime[m] * (synthesisWindow[(size_t) i] + standIn));
        }
        else
        {
            // Everything the frames before it put here is replaced by the restarted signal, at
            // the weight of this frame and all before it.
            const float window = windowAt (m - delay);
            out = window > leastDividedWindow ? (float) (restarted[m] / (window * fftSize) * (1.0 - later))
                                              : restarted[m] * synthesisWindow[(size_t) i];
        }
    }
}

// A delayed frame is a shift, not a rotation: what went past one end must not come back at
// the other.
void PitchShifter::clearWrapped (double delay) noexcept
{
    float* shifted = fft.timeData();
    if (delay > 0.0)
        std::fill (shifted, shifted + (int) std::min<double> (fftSize, std::ceil (delay)), 0.0f);
    else if (delay < 0.0)
        std::fill (shifted + (int) std::max<double> (0.0, fftSize + std::floor (delay)), shifted + fftSize, 0.0f);
}

// The analysis window at a fractional position, between its tabulated samples.
float PitchShifter::windowAt (double position) const noexcept
{
    const double clamped = std::clamp (position, 0.0, (double) fftSize - 1.0);
    const auto below = (size_t) clamped;
    const auto above = std::min (below + 1, (size_t) fftSize - 1);
    const auto t = (float) (clamped - (double) below);
    return analysisWindow[below] + t * (analysisWindow[above] - analysisWindow[below]);
}

// How much a frame contributes to the output `offset` samples from its centre.
double PitchShifter::overlapWeight (int offset) const noexcept
{
    const int i = offset + fftSize / 2 - synthesisStart;
    if (i < 0 || i >= (int) synthesisWindow.size())
        return 0.0;
    return (double) analysisWindow[(size_t) (fftSize / 2 + offset)] * synthesisWindow[(size_t) i] * fftSize;
}

// The samples frames are cut from: the input itself shifting up, the slowed input shifting down.
const std::vector<float>& PitchShifter::framedRing (int channel) const noexcept
{
    return stretchUp ? inputRing[(size_t) channel] : analysisRing[(size_t) channel];
}

std::int64_t PitchShifter::framedMask() const noexcept
{
    return stretchUp ? inputMask : analysisMask;
}

// The output-buffer position of a frame's first synthesised sample.
std::int64_t PitchShifter::synthesisPosition (std::int64_t frame) const noexcept
{
    return frame * interval + gridOffset - fftSize / 2 + synthesisStart;
}

float PitchShifter::readOutput (int channel, std::int64_t sample) const noexcept
{
    const auto& ring = outputRing[(size_t) channel];
    if (! stretchUp)
        return ring[ringIndex (sample - blockLength, outputMask)];
    return readRingCubic (ring, outputMask, outputRate * (double) (sample - blockLength));
}

void PitchShifter::clearConsumedOutput (std::int64_t upTo) noexcept
{
    for (; outputCleared < upTo; ++outputCleared)
        for (auto& ring : outputRing)
            ring[ringIndex (outputCleared, outputMask)] = 0.0f;
}
