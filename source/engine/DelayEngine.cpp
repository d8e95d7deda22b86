#include "DelayEngine.h"

#include "RepeatPan.h"
#include "RepeatTone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double glideSeconds = 0.08;
constexpr double minDelaySamples = 2.0;

// Segment i holds the longest delay repeat i can need: 20 s spread over i + 1 repeats (at
// most 8 s), plus room for spread and modulation.
int segmentLengthFor (int segment, double sampleRate)
{
    return (int) (std::min (20.0 / (segment + 1), 8.0) * sampleRate) + (int) (0.042 * sampleRate) + 16;
}

// Four-point Catmull-Rom read at fractional position r of a circular segment.
inline float readCubic (const float* segment, int length, double r) noexcept
{
    const int v = (int) r;
    const float f = (float) (r - v);
    const int im1 = v == 0 ? length - 1 : v - 1;
    const int i1 = v + 1 >= length ? v + 1 - length : v + 1;
    const int i2 = v + 2 >= length ? v + 2 - length : v + 2;
    const float ym1 = segment[im1], y0 = segment[v], y1 = segment[i1], y2 = segment[i2];
    return y0 + f * (0.5f * (y1 - ym1) + f * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) + f * (0.5f * (y2 - ym1) + 1.5f * (y0 - y1))));
}


// The sample `delay` behind the write position of a circular segment.
inline float readBehind (const float* segment, int length, int writePosition, double delay) noexcept
{
    double position = writePosition - delay;
    if (position < 0.0)
        position += length;
    return readCubic (segment, length, position);
}
} // namespace

DelayEngine::DelayEngine()
    : tapOutputs ((std::size_t) maxTaps * chunkSize, 0.0f)
{
}

void DelayEngine::prepare (double sampleRate)
{
    rate = sampleRate;
    glideCoefficient = 1.0 - std::exp (-1.0 / (glideSeconds * sampleRate));

    int offset = 0;
    for (int i = 0; i < numSegments; ++i)
    {
        segmentOffsets[(size_t) i] = offset;
        segmentLengths[(size_t) i] = segmentLengthFor (i, sampleRate);
        offset += segmentLengths[(size_t) i];
    }
    for (auto& line : lines)
        line.assign ((std::size_t) offset, 0.0f);

    for (int mode = 0; mode < (int) profiles.size(); ++mode)
        profiles[(size_t) mode] = makeCharacterProfile (mode, sampleRate);
    colourProfile = makeCharacterProfile (tapeMode, sampleRate);
    modulation.measureNormaliser (colourProfile, sampleRate);
    swing.prepare (sampleRate);
    shifterBank.prepare (sampleRate);
    reset();
}

// Cheap enough for any thread: the delay memory is not cleared, every segment just starts over.
void DelayEngine::reset()
{
    for (auto& positions : writePositions)
        positions.fill (0);
    for (auto& active : activeSegments)
        active.fill (false);
    for (auto& fresh : freshSamples)
        fresh.fill (0);
    for (auto& heard : segmentHeard)
        heard.fill (false);
    previousPingPongInput = false;
    chainMemory = {};
    toneMemory = {};
    // The rate may have changed: every filter is designed again.
    toneTargets = {};
    playedToneSettings = {};
    chainColourMemory = {};
    pitchedMemory = {};
    pitchedColourMemory = {};
    pitchFeeds.reset();
    shifterBank.reset();
    modulation.reset();
    swing.reset();
    firstBlock = true;
}

void DelayEngine::restartSegment (int line, int segment) noexcept
{
    freshSamples[(size_t) line][(size_t) segment] = 0;
    segmentHeard[(size_t) line][(size_t) segment] = false;
}

// Segments new to this block start silent, so a repeat that appears never plays stale audio.
// Switching the ping-pong input feed changes what every segment holds, so all restart. A
// restart clears nothing at once (a segment holds up to 8 s): the reads of each chunk find
// silence where the segment has not been written since (see silenceStaleReads).
void DelayEngine::startBlock (int channels, const TapList& taps, int mode, double leftDelay, double rightDelay,
                              float colour) noexcept
{
    targetColour = colour;
    targetDelay = { std::max (minDelaySamples, leftDelay), std::max (minDelaySamples, rightDelay) };
    const bool pingPongInput = taps.pingPong && channels == 2;

    if (firstBlock)
    {
        smoothedDelay = targetDelay;
        previousColour = colour;
        for (const auto& tap : taps)
            rememberLanes (tap);
        firstBlock = false;
    }

    std::array<std::array<bool, numSegments>, numChannels> nowActive {};
    for (int i = 0; i < taps.count; ++i)
    {
        const auto& tap = taps.taps[(size_t) i];
        if (tap.lineChannel >= channels)
            continue;

        auto& active = nowActive[(size_t) tap.lineChannel][(size_t) tap.segment];
        const bool wasActive = activeSegments[(size_t) tap.lineChannel][(size_t) tap.segment];
        if (! active && (! wasActive || pingPongInput != previousPingPongInput))
        {
            restartSegment (tap.lineChannel, tap.segment);
            const auto slot = slotOf (tap);
            chainMemory[slot] = {};
            chainColourMemory[slot] = {};
            pitchedMemory[slot] = {};
            pitchedColourMemory[slot] = {};
            // A repeat that appears starts where it is drawn, from rest.
            rememberedPans[slot] = tap.pan;
            playedPanGains[slot] = panGains (tap.pan);
            rememberedTones[slot] = tap.tone;
            playedToneSettings[slot] = toneTarget (tap);
            toneMemory[slot] = {};
        }
        active = true;
    }
    activeSegments = nowActive;
    previousPingPongInput = pingPongInput;

    activeProfile = &profiles[(size_t) std::clamp (mode, 0, (int) profiles.size() - 1)];
}

void DelayEngine::prepareChunk (const float* const* input, int channels, int start, int length, int blockLength,
                                bool monoInput) noexcept
{
    // With linked times both lines glide identically, so the right line reuses the left one's steps.
    const bool linesAlike = smoothedDelay[0] == smoothedDelay[1] && targetDelay[0] == targetDelay[1];

    modulation.render (*activeProfile, rate, chunkModulation.data(), chunkGain.data(), length);
    swinging = swing.moving (swingSettings);
    if (swinging)
        swing.render (swingSettings, chunkSwing[0].data(), chunkSwing[1].data(), length);

    // The colour, like the levels, moves linearly across the block.
    colourActive = previousColour > 0.0f || targetColour > 0.0f;
    for (int m = 0; m < length; ++m)
    {
        chunkRamp[(size_t) m] = (float) (start + m + 1) / (float) blockLength;
        chunkColour[(size_t) m] = previousColour + (targetColour - previousColour) * chunkRamp[(size_t) m];

        for (int c = 0; c < numChannels; ++c)
        {
            smoothedDelay[(size_t) c] += (targetDelay[(size_t) c] - smoothedDelay[(size_t) c]) * glideCoefficient;
            readSets[unswung].delay[(size_t) c][(size_t) m] = smoothedDelay[(size_t) c] + chunkModulation[(size_t) m];
        }

        if (monoInput)
            chunkMono[(size_t) m] = channels == 2 ? 0.5f * (input[0][start + m] + input[1][start + m]) : input[0][start + m];
    }

    fillReadSet (readSets[unswung], nullptr, 0.0, 0.0, length, linesAlike);
    if (! swinging)
        return;
    // The two sides swing alike only with no phase between them.
    const bool swingsAlike = linesAlike && swing.sidesAlike();
    const double* swings[numChannels] = { chunkSwing[0].data(), chunkSwing[1].data() };
    fillReadSet (readSets[swungFully], swings, 1.0, 1.0, length, swingsAlike);
    if (drifting())
        fillReadSet (readSets[swungByDrift], swings, previousDrift, swingSettings.drift, length, swingsAlike);
}

// The unswung delays moved by a share of each line's swing (none without one) that glides from
// `weightFrom` to `weightTo` across the block, with their read steps and extremes.
void DelayEngine::fillReadSet (ReadSet& set, const double* const* swings, double weightFrom, double weightTo, int length,
                               bool linesAlike) noexcept
{
    set.lineOfSteps = { 0, linesAlike ? 0 : 1 };
    for (int c = 0; c < (linesAlike ? 1 : numChannels); ++c)
    {
        auto& delays = set.delay[(size_t) c];
        if (swings != nullptr)
            for (int m = 0; m < length; ++m)
            {
                const double weight = weightFrom + (weightTo - weightFrom) * chunkRamp[(size_t) m];
                delays[(size_t) m] = readSets[unswung].delay[(size_t) c][(size_t) m] + weight * swings[c][m];
            }
        auto& steps = set.steps[(size_t) c];
        double lowest = delays[0], highest = delays[0];
        for (int m = 0; m < length; ++m)
        {
            const double delay = delays[(size_t) m];
            steps.set (m, delay);
            lowest = std::min (lowest, delay);
            highest = std::max (highest, delay);
        }
        set.minDelay[(size_t) c] = lowest;
        set.maxDelay[(size_t) c] = highest;
    }
    if (linesAlike && swings != nullptr)
        set.delay[1] = set.delay[0];
}

// A chain's first read swings by the whole MOD swing, every later one by the drift's share of it
// (the swing of the reads before it arrives with the sound it reads).
const DelayEngine::ReadSet& DelayEngine::readSetOf (const RepeatTap& tap) const noexcept
{
    if (! swinging)
        return readSets[unswung];
    if (tap.index == 0)
        return readSets[swungFully];
    return drifting() ? readSets[swungByDrift] : readSets[unswung];
}

// Writes the tap's input into its segment and reads the repeat into chunkReads. A read sits at
// least two samples back, so it only ever sees samples already written.
void DelayEngine::readTap (const RepeatTap& tap, const float* source, int length) noexcept
{
    float* segment = lines[(size_t) tap.lineChannel].data() + segmentOffsets[(size_t) tap.segment];
    const int segmentLength = segmentLengths[(size_t) tap.segment];
    const double maxDelay = segmentLength - 4.0;
    const double spreadSamples = tap.spreadDeltaMs * rate / 1000.0;
    const auto line = (size_t) tap.lineChannel;
    int writePosition = writePositions[line][(size_t) tap.segment];
    const auto& reads = readSetOf (tap);

    // Usually the tap reads at its line's delay moved by whole samples and never reaches the
    // limits: then the line's precomputed read steps serve every tap on it.
    const int spreadWhole = (int) std::lround (spreadSamples);
    const auto stepsLine = (size_t) reads.lineOfSteps[line];
    // The whole chunk can then be written before it is read, as long as no read reaches as far
    // back as the places this chunk overwrites.
    const bool sharedSteps = (double) spreadWhole == spreadSamples
                             && reads.minDelay[stepsLine] + spreadSamples >= minDelaySamples
                             && reads.maxDelay[stepsLine] + spreadSamples + length <= maxDelay;

    if (sharedSteps)
    {
        const int first = writePosition - spreadWhole;
        const int beforeEnd = std::min (length, segmentLength - writePosition);
        std::copy (source, source + beforeEnd, segment + writePosition);
        std::copy (source + beforeEnd, source + length, segment);
        writePosition = (writePosition + length) % segmentLength;
        readSteps (segment, segmentLength, first, reads.steps[stepsLine], length, chunkReads.data());
    }
    else
    {
        const auto& delays = reads.delay[line];
        for (int m = 0; m < length; ++m)
        {
            segment[writePosition] = source[m];

            const double delay = std::clamp (delays[(size_t) m] + spreadSamples, minDelaySamples, maxDelay);
            chunkReads[(size_t) m] = readBehind (segment, segmentLength, writePosition, delay);

            if (++writePosition == segmentLength)
                writePosition = 0;
        }
    }

    writePositions[line][(size_t) tap.segment] = writePosition;
}

// Before a restarted segment has been written as far back as this chunk reads, the reads
// would reach audio left from before the restart. A read that reaches only such audio is not
// made at all (the repeat is silent); where it reaches both, the stale samples it can touch
// are zeroed first, so the read itself stays as it is and the repeat starts from exact
// silence. The work is bounded by the chunk (plus the delay's movement within it), never by
// the segment's size.
DelayEngine::SilentReads DelayEngine::silenceStaleReads (const RepeatTap& tap, int length) noexcept
{
    SilentReads silent;
    const auto line = (size_t) tap.lineChannel;
    const int segmentLength = segmentLengths[(size_t) tap.segment];
    int& fresh = freshSamples[line][(size_t) tap.segment];
    if (fresh < segmentLength)
    {
        const double spreadSamples = tap.spreadDeltaMs * rate / 1000.0;
        const auto& reads = readSetOf (tap);
        const auto stepsLine = (size_t) reads.lineOfSteps[line];
        const double nearest = reads.minDelay[stepsLine] + spreadSamples;
        const double farthest = reads.maxDelay[stepsLine] + spreadSamples;
        silent.chain = zeroStaleRange (tap.lineChannel, tap.segment, nearest, farthest, length);
        if (tap.pitch != 0)
            silent.ahead = zeroStaleRange (tap.lineChannel, tap.segment, nearest - shifterBank.latency(),
                                           farthest - shifterBank.latency(), length);
    }
    fresh = std::min (segmentLength, fresh + length);
    return silent;
}

// Zeroes the samples not written since the restart that reads between `nearestDelay` and
// `farthestDelay` behind the chunk's write positions can touch, counting the cubic read's
// neighbours and the clamping of the delay. True when every such sample is stale: then
// nothing is zeroed, as the read is skipped.
bool DelayEngine::zeroStaleRange (int line, int segment, double nearestDelay, double farthestDelay, int length) noexcept
{
    const int segmentLength = segmentLengths[(size_t) segment];
    const double maxDelay = segmentLength - 4.0;
    const int fresh = freshSamples[(size_t) line][(size_t) segment];
    // Distances behind the chunk's first write position: sample m reads (delay - m) back,
    // give or take the interpolation's reach.
    const int nearestBack = (int) std::floor (std::clamp (nearestDelay, minDelaySamples, maxDelay)) - (length - 1) - 2;
    const int farthestBack = (int) std::ceil (std::clamp (farthestDelay, minDelaySamples, maxDelay)) + 1;
    if (nearestBack > fresh)
        return true;

    float* data = lines[(size_t) line].data() + segmentOffsets[(size_t) segment];
    const int writePosition = writePositions[(size_t) line][(size_t) segment];
    for (int back = fresh + 1; back <= std::min (farthestBack, segmentLength - 1); ++back)
    {
        const int position = writePosition - back;
        data[position < 0 ? position + segmentLength : position] = 0.0f;
    }
    return false;
}

// The tap's input goes into its segment while its read would find only silence.
void DelayEngine::writeTap (const RepeatTap& tap, const float* source, int length) noexcept
{
    float* segment = lines[(size_t) tap.lineChannel].data() + segmentOffsets[(size_t) tap.segment];
    const int segmentLength = segmentLengths[(size_t) tap.segment];
    int& writePosition = writePositions[(size_t) tap.lineChannel][(size_t) tap.segment];
    for (int m = 0; m < length; ++m)
    {
        segment[writePosition] = source[m];
        if (++writePosition == segmentLength)
            writePosition = 0;
    }
    std::fill (chunkReads.begin(), chunkReads.begin() + length, 0.0f);
}

// Every tap writes and reads its own far apart places in memory. Asking for the first lines of
// all of them at once lets their cache misses overlap instead of stalling tap after tap,
// which matters most in the block where many repeats appear.
void DelayEngine::prefetchTaps (const TapList& taps, int channels, int length) noexcept
{
    constexpr int floatsPerLine = 16;
    const int span = std::min (length, 4 * floatsPerLine);
    for (int i = 0; i < taps.count; ++i)
    {
        const auto& tap = taps.taps[(size_t) i];
        if (tap.lineChannel >= channels)
            continue;
        const float* segment = lines[(size_t) tap.lineChannel].data() + segmentOffsets[(size_t) tap.segment];
        const int segmentLength = segmentLengths[(size_t) tap.segment];
        const int writePosition = writePositions[(size_t) tap.lineChannel][(size_t) tap.segment];
        const auto& reads = readSetOf (tap);
        const double delay = reads.maxDelay[(size_t) reads.lineOfSteps[(size_t) tap.lineChannel]] + tap.spreadDeltaMs * rate / 1000.0;
        int readPosition = writePosition - (int) std::clamp (delay, minDelaySamples, segmentLength - 4.0) - 1;
        if (readPosition < 0)
            readPosition += segmentLength;
        // A pitched repeat also reads one shifter latency nearer.
        int aheadPosition = readPosition + shifterBank.latency();
        if (aheadPosition >= segmentLength)
            aheadPosition -= segmentLength;
        for (int offset = 0; offset < span; offset += floatsPerLine)
        {
            __builtin_prefetch (segment + std::min (writePosition + offset, segmentLength - 1), 1);
            __builtin_prefetch (segment + std::min (readPosition + offset, segmentLength - 1), 0);
            if (tap.pitch != 0)
                __builtin_prefetch (segment + std::min (aheadPosition + offset, segmentLength - 1), 0);
        }
    }
}

// Returns true when the tap's output in this chunk is exact silence: its reads found nothing
// since its segment restarted, so its filters are still at rest.
bool DelayEngine::renderTap (int tapIndex, const RepeatTap& tap, const float* source, bool sourceSilent,
                             float* const* wet, int start, int channels, int length, int mode) noexcept
{
    float* output = tapOutputs.data() + (std::size_t) tapIndex * chunkSize;
    const auto line = (size_t) tap.lineChannel;
    auto& heard = segmentHeard[line][(size_t) tap.segment];

    // A repeat that has received nothing but silence since it appeared holds only silence: it
    // is skipped whole, so a block that adds many repeats costs little more than the one before.
    if (sourceSilent && freshSamples[line][(size_t) tap.segment] == 0)
    {
        int& writePosition = writePositions[line][(size_t) tap.segment];
        writePosition = (writePosition + length) % segmentLengths[(size_t) tap.segment];
        std::fill (output, output + length, 0.0f);
        return true;
    }

    const auto silent = silenceStaleReads (tap, length);
    if (silent.chain)
        writeTap (tap, source, length);
    else
        readTap (tap, source, length);
    const bool outputSilent = silent.chain && ! heard;
    const bool shifterSilent = silent.ahead && ! heard;
    heard = heard || ! silent.chain || (tap.pitch != 0 && ! silent.ahead);

    // The chain carries no level: what the next repeat receives never depends on the drawing.
    applyCharacterAndColourToChunk (chunkReads.data(), output, chunkScratch.data(), length,
                                    chainMemory[slotOf (tap)], chainColourMemory[slotOf (tap)],
                                    tap.index, mode, chunkColours(), *activeProfile, colourProfile);

    // The chain carries the repeat on whether or not it is pitched; a pitched repeat is heard
    // only through its shifter.
    if (tap.pitch != 0)
    {
        for (int m = 0; m < length; ++m)
            output[m] *= chunkGain[(size_t) m];
        if (! shifterSilent)
            feedShifter (tap, channels, length, mode, silent.ahead);
        return outputSilent;
    }

    // Levels move linearly across the block, so a redrawn curve never clicks.
    const float startLevel = rememberedLevels[slotOf (tap)];
    const float levelChange = tap.level - startLevel;
    if (! lanesMove (tap, channels))
    {
        float* own = wet[tap.outChannel] + start;
        for (int m = 0; m < length; ++m)
        {
            const float y = output[m] * chunkGain[(size_t) m];
            output[m] = y;
            own[m] += y * (startLevel + levelChange * chunkRamp[(size_t) m]);
        }
        return outputSilent;
    }

    float* sides[2] = { wet[tap.outChannel] + start, channels == 2 ? wet[1 - tap.outChannel] + start : nullptr };
    const auto slot = slotOf (tap);
    const auto tone = toneTarget (tap);
    // Most blocks change nothing of a repeat: it is filtered and panned in one pass.
    if (levelChange == 0.0f && tap.pan == rememberedPans[slot] && tone == playedToneSettings[slot])
    {
        const auto pan = playedPanGains[slot];
        addSteadyTone (output, chunkGain.data(), tap.level, length, toneMemory[slot], tone, sides[0], pan.own, sides[1], pan.other);
        return outputSilent;
    }
    float* played = chunkPitched.data();
    for (int m = 0; m < length; ++m)
    {
        output[m] *= chunkGain[(size_t) m];
        played[m] = output[m] * (startLevel + levelChange * chunkRamp[(size_t) m]);
    }
    applyRepeatTone (tap, played, length);
    addPanned (tap, played, length, sides);
    return outputSilent;
}

// Whether a repeat's pan or tone is off neutral, or was at the block's start: only then does
// it take the longer way (so an undrawn lane costs nothing and plays exactly as before).
bool DelayEngine::lanesMove (const RepeatTap& tap, int channels) const noexcept
{
    const auto slot = slotOf (tap);
    const bool panned = channels == 2 && (tap.pan != 0.0f || rememberedPans[slot] != 0.0f);
    return panned || ! isFlat (tap.tone) || ! isFlat (rememberedTones[slot]);
}

void DelayEngine::applyRepeatTone (const RepeatTap& tap, float* samples, int length) noexcept
{
    const auto slot = slotOf (tap);
    if (isFlat (tap.tone) && isFlat (rememberedTones[slot]))
    {
        toneMemory[slot] = {};
        return;
    }
    applyTone (samples, length, toneMemory[slot], playedToneSettings[slot], toneTarget (tap), chunkRamp.data());
}

// The filter a repeat's tone asks for, designed again only when its tone or pitch has moved.
ToneSetting DelayEngine::toneTarget (const RepeatTap& tap) noexcept
{
    auto& target = toneTargets[slotOf (tap)];
    if (target.tone != tap.tone || target.pitch != tap.pitch)
        target = { tap.tone, tap.pitch, toneSetting (tap.tone, rate, std::exp2 (tap.pitch / 12.0)) };
    return target.setting;
}

// Adds `heard` to the repeat's own side and, panned, to the other (`sides[1]`, null on a mono
// bus), the gains gliding across the block from where they were.
void DelayEngine::addPanned (const RepeatTap& tap, const float* heard, int length, float* const* sides) noexcept
{
    const auto from = playedPanGains[slotOf (tap)], to = panGains (tap.pan);
    if (sides[1] == nullptr || (from.other == 0.0f && to.other == 0.0f))
    {
        for (int m = 0; m < length; ++m)
            sides[0][m] += heard[m];
        return;
    }
    for (int m = 0; m < length; ++m)
    {
        const float r = chunkRamp[(size_t) m];
        sides[0][m] += heard[m] * (from.own + (to.own - from.own) * r);
        sides[1][m] += heard[m] * (from.other + (to.other - from.other) * r);
    }
}

void DelayEngine::rememberLanes (const RepeatTap& tap) noexcept
{
    const auto slot = slotOf (tap);
    rememberedLevels[slot] = tap.level;
    if (tap.pan != rememberedPans[slot])
        playedPanGains[slot] = panGains (tap.pan);
    rememberedPans[slot] = tap.pan;
    rememberedTones[slot] = tap.tone;
    playedToneSettings[slot] = toneTarget (tap);
}

// A pitched repeat reads its segment a second time, one shifter latency more recently than its
// own delay, so that it leaves the shifter at the repeat's own time (or, for delays shorter than
// the latency, as soon as it can). The chunk has been written already: that is safe because the
// latency is longer than a chunk, so nothing this read needs was overwritten within the chunk.
void DelayEngine::readTapAhead (const RepeatTap& tap, int length) noexcept
{
    const float* segment = lines[(size_t) tap.lineChannel].data() + segmentOffsets[(size_t) tap.segment];
    const int segmentLength = segmentLengths[(size_t) tap.segment];
    const double maxDelay = segmentLength - 4.0;
    const double spreadSamples = tap.spreadDeltaMs * rate / 1000.0;
    const auto& reads = readSetOf (tap);
    const auto& delays = reads.delay[(size_t) tap.lineChannel];
    int writePosition = writePositions[(size_t) tap.lineChannel][(size_t) tap.segment] - length;
    if (writePosition < 0)
        writePosition += segmentLength;

    // As in readTap: the line's read steps serve the tap when it reads whole samples from them
    // and stays inside the limits, here one latency nearer.
    const int latency = shifterBank.latency();
    const int spreadWhole = (int) std::lround (spreadSamples);
    const auto stepsLine = (size_t) reads.lineOfSteps[(size_t) tap.lineChannel];
    const bool sharedSteps = (double) spreadWhole == spreadSamples
                             && reads.minDelay[stepsLine] + spreadSamples - latency >= minDelaySamples
                             && reads.maxDelay[stepsLine] + spreadSamples <= maxDelay;
    if (sharedSteps)
    {
        readSteps (segment, segmentLength, writePosition - spreadWhole + latency, reads.steps[stepsLine], length,
                   chunkReads.data());
        return;
    }

    for (int m = 0; m < length; ++m)
    {
        const double delay = std::clamp (delays[(size_t) m] + spreadSamples, minDelaySamples, maxDelay);
        const double ahead = std::max (minDelaySamples, delay - latency);
        chunkReads[(size_t) m] = readBehind (segment, segmentLength, writePosition, ahead);
        if (++writePosition == segmentLength)
            writePosition = 0;
    }
}

void DelayEngine::feedShifter (const RepeatTap& tap, int channels, int length, int mode, bool silentRead) noexcept
{
    const float startLevel = rememberedLevels[slotOf (tap)];
    const float levelChange = tap.level - startLevel;
    const bool lanes = lanesMove (tap, channels);
    // A panned repeat feeds both channels of its pitch's shifter, which shifts each on its own.
    const bool panned = lanes && channels == 2 && (tap.pan != 0.0f || rememberedPans[slotOf (tap)] != 0.0f);
    const int otherChannel = 1 - tap.outChannel;
    if (tap.index > 0)
    {
        float* sides[2] = { pitchFeeds.gather (tap.pitch, tap.outChannel, length),
                            panned ? pitchFeeds.gather (tap.pitch, otherChannel, length) : nullptr };
        if (silentRead)
            return;
        readTapAhead (tap, length);
        if (! lanes)
        {
            for (int m = 0; m < length; ++m)
                sides[0][m] += chunkReads[(size_t) m] * (startLevel + levelChange * chunkRamp[(size_t) m]);
            return;
        }
        for (int m = 0; m < length; ++m)
            chunkReads[(size_t) m] *= startLevel + levelChange * chunkRamp[(size_t) m];
        applyRepeatTone (tap, chunkReads.data(), length);
        addPanned (tap, chunkReads.data(), length, sides);
        return;
    }

    if (silentRead)
        std::fill (chunkReads.begin(), chunkReads.begin() + length, 0.0f);
    else
        readTapAhead (tap, length);
    float* pitched = chunkPitched.data();
    applyCharacterAndColourToChunk (chunkReads.data(), pitched, chunkScratch.data(), length,
                                    pitchedMemory[slotOf (tap)], pitchedColourMemory[slotOf (tap)],
                                    tap.index, mode, chunkColours(), *activeProfile, colourProfile);

    float* shifterInput = shifterBank.input (tap.pitch, tap.outChannel);
    if (! lanes)
    {
        for (int m = 0; m < length; ++m)
            shifterInput[m] += pitched[m] * chunkGain[(size_t) m] * (startLevel + levelChange * chunkRamp[(size_t) m]);
        return;
    }
    for (int m = 0; m < length; ++m)
        pitched[m] *= chunkGain[(size_t) m] * (startLevel + levelChange * chunkRamp[(size_t) m]);
    applyRepeatTone (tap, pitched, length);
    float* sides[2] = { shifterInput, panned ? shifterBank.input (tap.pitch, otherChannel) : nullptr };
    addPanned (tap, pitched, length, sides);
}

void DelayEngine::render (const float* const* input, float* const* wet, int channels, int numSamples, int mode,
                          double leftDelaySamples, double rightDelaySamples, const TapList& taps, float colour,
                          const ModulationSettings& mod) noexcept
{
    swingSettings = mod;
    channels = std::min (channels, numChannels);
    startBlock (channels, taps, mode, leftDelaySamples, rightDelaySamples, colour);
    const bool pingPongInput = taps.pingPong && channels == 2;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);
        prepareChunk (input, channels, start, length, numSamples, pingPongInput);

        for (int c = 0; c < channels; ++c)
            std::fill (wet[c] + start, wet[c] + start + length, 0.0f);

        prefetchTaps (taps, channels, length);

        // Tap by tap over the chunk: a tap reads at least two samples back, so its input for
        // sample m is its predecessor's output for sample m, exactly as sample by sample.
        for (int i = 0; i < taps.count; ++i)
        {
            const auto& tap = taps.taps[(size_t) i];
            if (tap.outChannel >= channels || tap.lineChannel >= channels)
            {
                silentOutputs[(size_t) i] = false;
                continue;
            }

            const float* source = tap.previous >= 0 ? tapOutputs.data() + (std::size_t) tap.previous * chunkSize
                                  : pingPongInput   ? chunkMono.data()
                                                    : input[tap.inChannel] + start;
            const bool sourceSilent = tap.previous >= 0 && silentOutputs[(size_t) tap.previous];
            silentOutputs[(size_t) i] = renderTap (i, tap, source, sourceSilent, wet, start, channels, length, mode);
        }
        pitchFeeds.deliver (shifterBank, length, mode, chunkColours(), chunkGain.data(), *activeProfile, colourProfile);
        shifterBank.renderChunk (wet, channels, start, length);
    }

    softLimit (wet, channels, numSamples);

    for (const auto& tap : taps)
        rememberLanes (tap);
    previousColour = targetColour;
    previousDrift = swingSettings.drift;
}

// Dense or summed repeats stay below +-2.0: gentle above 1.8, never a hard clip.
void DelayEngine::softLimit (float* const* wet, int channels, int numSamples) noexcept
{
    constexpr float knee = 1.8f, range = 0.2f;
    for (int c = 0; c < channels; ++c)
        for (int m = 0; m < numSamples; ++m)
        {
            const float x = wet[c][m];
            const float magnitude = std::abs (x);
            if (magnitude > knee)
                wet[c][m] = std::copysign (knee + range * std::tanh ((magnitude - knee) / range), x);
        }
}
