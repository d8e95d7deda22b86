#include "DelayEngine.h"

#include "CubicRead.h"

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

    activeProfile = makeCharacterProfile (cachedMode, sampleRate);
    colourProfile = makeCharacterProfile (tapeMode, sampleRate);
    modulation.measureNormaliser (colourProfile, sampleRate);
    shifterBank.prepare (sampleRate);
    reset();
}

void DelayEngine::reset()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& positions : writePositions)
        positions.fill (0);
    for (auto& active : activeSegments)
        active.fill (false);
    previousPingPongInput = false;
    chainMemory = {};
    chainColourMemory = {};
    pitchedMemory = {};
    pitchedColourMemory = {};
    shifterBank.reset();
    modulation.reset();
    firstBlock = true;
}

void DelayEngine::clearSegment (int line, int segment) noexcept
{
    float* data = lines[(size_t) line].data() + segmentOffsets[(size_t) segment];
    std::fill (data, data + segmentLengths[(size_t) segment], 0.0f);
}

// Segments new to this block start silent, so a repeat that appears never plays stale audio.
// Switching the ping-pong input feed changes what every segment holds, so all restart.
void DelayEngine::startBlock (int channels, const TapList& taps, int mode, double leftDelay, double rightDelay) noexcept
{
    targetDelay = { std::max (minDelaySamples, leftDelay), std::max (minDelaySamples, rightDelay) };
    const bool pingPongInput = taps.pingPong && channels == 2;

    if (firstBlock)
    {
        smoothedDelay = targetDelay;
        for (int i = 0; i < taps.count; ++i)
            rememberedLevels[(size_t) i] = taps.taps[(size_t) i].level;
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
            clearSegment (tap.lineChannel, tap.segment);
            chainMemory[(size_t) i] = {};
            chainColourMemory[(size_t) i] = {};
            pitchedMemory[(size_t) i] = {};
            pitchedColourMemory[(size_t) i] = {};
        }
        active = true;
    }
    activeSegments = nowActive;
    previousPingPongInput = pingPongInput;

    if (mode != cachedMode)
    {
        activeProfile = makeCharacterProfile (mode, rate);
        cachedMode = mode;
    }
}

void DelayEngine::prepareChunk (const float* const* input, int channels, int start, int length, int blockLength,
                                bool monoInput) noexcept
{
    // With linked times both lines glide identically, so the right line reuses the left one's steps.
    const bool linesAlike = smoothedDelay[0] == smoothedDelay[1] && targetDelay[0] == targetDelay[1];
    lineOfSteps = { 0, linesAlike ? 0 : 1 };

    modulation.render (activeProfile, rate, chunkModulation.data(), chunkGain.data(), length);

    for (int m = 0; m < length; ++m)
    {
        chunkRamp[(size_t) m] = (float) (start + m + 1) / (float) blockLength;

        for (int c = 0; c < numChannels; ++c)
        {
            smoothedDelay[(size_t) c] += (targetDelay[(size_t) c] - smoothedDelay[(size_t) c]) * glideCoefficient;
            chunkDelay[(size_t) c][(size_t) m] = smoothedDelay[(size_t) c] + chunkModulation[(size_t) m];
        }

        if (monoInput)
            chunkMono[(size_t) m] = channels == 2 ? 0.5f * (input[0][start + m] + input[1][start + m]) : input[0][start + m];
    }

    for (int c = 0; c < (linesAlike ? 1 : numChannels); ++c)
    {
        const auto& delays = chunkDelay[(size_t) c];
        auto& steps = chunkReadSteps[(size_t) c];
        double lowest = delays[0], highest = delays[0];
        for (int m = 0; m < length; ++m)
        {
            const double delay = delays[(size_t) m];
            auto& read = steps[(size_t) m];
            read.samplesBack = (int) std::ceil (delay);
            cubicWeights ((float) (read.samplesBack - delay), read.weights);
            lowest = std::min (lowest, delay);
            highest = std::max (highest, delay);
        }
        chunkMinDelay[(size_t) c] = lowest;
        chunkMaxDelay[(size_t) c] = highest;
    }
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

    // Usually the tap reads at its line's delay moved by whole samples and never reaches the
    // limits: then the line's precomputed read steps serve every tap on it.
    const int spreadWhole = (int) std::lround (spreadSamples);
    const auto stepsLine = (size_t) lineOfSteps[line];
    const bool sharedSteps = (double) spreadWhole == spreadSamples
                             && chunkMinDelay[stepsLine] + spreadSamples >= minDelaySamples
                             && chunkMaxDelay[stepsLine] + spreadSamples <= maxDelay;

    if (sharedSteps)
    {
        const auto& steps = chunkReadSteps[stepsLine];
        for (int m = 0; m < length; ++m)
        {
            segment[writePosition] = source[m];

            const auto& step = steps[(size_t) m];
            int v = writePosition - step.samplesBack - spreadWhole;
            if (v < 0)
                v += segmentLength;

            float value;
            if (v >= 1 && v + 2 < segmentLength)
                value = step.weights[0] * segment[v - 1] + step.weights[1] * segment[v]
                        + step.weights[2] * segment[v + 1] + step.weights[3] * segment[v + 2];
            else
                value = step.weights[0] * segment[v == 0 ? segmentLength - 1 : v - 1] + step.weights[1] * segment[v]
                        + step.weights[2] * segment[v + 1 >= segmentLength ? v + 1 - segmentLength : v + 1]
                        + step.weights[3] * segment[v + 2 >= segmentLength ? v + 2 - segmentLength : v + 2];
            chunkReads[(size_t) m] = value;

            if (++writePosition == segmentLength)
                writePosition = 0;
        }
    }
    else
    {
        const auto& delays = chunkDelay[line];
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

void DelayEngine::renderTap (int tapIndex, const RepeatTap& tap, const float* source, float* wet,
                             int length, int mode, float colour) noexcept
{
    readTap (tap, source, length);

    // The chain carries no level: what the next repeat receives never depends on the drawing.
    float* output = tapOutputs.data() + (std::size_t) tapIndex * chunkSize;
    applyCharacterAndColourToChunk (chunkReads.data(), output, chunkScratch.data(), length,
                                    chainMemory[(size_t) tapIndex], chainColourMemory[(size_t) tapIndex],
                                    tap.index, mode, colour, activeProfile, colourProfile);

    // The chain carries the repeat on whether or not it is pitched; a pitched repeat is heard
    // only through its shifter.
    if (tap.pitch != 0)
    {
        for (int m = 0; m < length; ++m)
            output[m] *= chunkGain[(size_t) m];
        feedShifter (tapIndex, tap, length, mode, colour);
        return;
    }

    // Levels move linearly across the block, so a redrawn curve never clicks.
    const float startLevel = rememberedLevels[(size_t) tapIndex];
    const float levelChange = tap.level - startLevel;
    for (int m = 0; m < length; ++m)
    {
        const float y = output[m] * chunkGain[(size_t) m];
        output[m] = y;
        wet[m] += y * (startLevel + levelChange * chunkRamp[(size_t) m]);
    }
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
    const auto& delays = chunkDelay[(size_t) tap.lineChannel];
    int writePosition = writePositions[(size_t) tap.lineChannel][(size_t) tap.segment] - length;
    if (writePosition < 0)
        writePosition += segmentLength;

    for (int m = 0; m < length; ++m)
    {
        const double delay = std::clamp (delays[(size_t) m] + spreadSamples, minDelaySamples, maxDelay);
        const double ahead = std::max (minDelaySamples, delay - shifterBank.latency());
        chunkReads[(size_t) m] = readBehind (segment, segmentLength, writePosition, ahead);
        if (++writePosition == segmentLength)
            writePosition = 0;
    }
}

void DelayEngine::feedShifter (int tapIndex, const RepeatTap& tap, int length, int mode, float colour) noexcept
{
    readTapAhead (tap, length);
    float* pitched = chunkPitched.data();
    applyCharacterAndColourToChunk (chunkReads.data(), pitched, chunkScratch.data(), length,
                                    pitchedMemory[(size_t) tapIndex], pitchedColourMemory[(size_t) tapIndex],
                                    tap.index, mode, colour, activeProfile, colourProfile);

    float* shifterInput = shifterBank.input (tap.pitch, tap.outChannel);
    const float startLevel = rememberedLevels[(size_t) tapIndex];
    const float levelChange = tap.level - startLevel;
    for (int m = 0; m < length; ++m)
        shifterInput[m] += pitched[m] * chunkGain[(size_t) m] * (startLevel + levelChange * chunkRamp[(size_t) m]);
}

void DelayEngine::render (const float* const* input, float* const* wet, int channels, int numSamples, int mode,
                          double leftDelaySamples, double rightDelaySamples, const TapList& taps, float colour) noexcept
{
    channels = std::min (channels, numChannels);
    startBlock (channels, taps, mode, leftDelaySamples, rightDelaySamples);
    const bool pingPongInput = taps.pingPong && channels == 2;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);
        prepareChunk (input, channels, start, length, numSamples, pingPongInput);

        for (int c = 0; c < channels; ++c)
            std::fill (wet[c] + start, wet[c] + start + length, 0.0f);

        // Tap by tap over the chunk: a tap reads at least two samples back, so its input for
        // sample m is its predecessor's output for sample m, exactly as sample by sample.
        for (int i = 0; i < taps.count; ++i)
        {
            const auto& tap = taps.taps[(size_t) i];
            if (tap.outChannel >= channels || tap.lineChannel >= channels)
                continue;

            const float* source = tap.previous >= 0 ? tapOutputs.data() + (std::size_t) tap.previous * chunkSize
                                  : pingPongInput   ? chunkMono.data()
                                                    : input[tap.inChannel] + start;
            renderTap (i, tap, source, wet[tap.outChannel] + start, length, mode, colour);
        }
        shifterBank.renderChunk (wet, channels, start, length);
    }

    softLimit (wet, channels, numSamples);

    for (int i = 0; i < taps.count; ++i)
        rememberedLevels[(size_t) i] = taps.taps[(size_t) i].level;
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
