#include "DelayEngine.h"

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

void DelayEngine::prepareChunk (const float* const* input, int channels, int start, int length, bool monoInput) noexcept
{
    for (int m = 0; m < length; ++m)
    {
        for (int c = 0; c < numChannels; ++c)
            smoothedDelay[(size_t) c] += (targetDelay[(size_t) c] - smoothedDelay[(size_t) c]) * glideCoefficient;

        const auto step = modulation.next (activeProfile, rate);
        chunkDelay[0][(size_t) m] = smoothedDelay[0] + step.delayOffset;
        chunkDelay[1][(size_t) m] = smoothedDelay[1] + step.delayOffset;
        chunkGain[(size_t) m] = step.gain;

        if (monoInput)
            chunkMono[(size_t) m] = channels == 2 ? 0.5f * (input[0][start + m] + input[1][start + m]) : input[0][start + m];
    }
}

void DelayEngine::renderTap (int tapIndex, const RepeatTap& tap, const float* source, float* wet,
                             int start, int length, int blockLength, int mode, float colour) noexcept
{
    float* segment = lines[(size_t) tap.lineChannel].data() + segmentOffsets[(size_t) tap.segment];
    const int segmentLength = segmentLengths[(size_t) tap.segment];
    const double maxDelay = segmentLength - 4.0;
    const double spreadSamples = tap.spreadDeltaMs * rate / 1000.0;
    const auto& delays = chunkDelay[(size_t) tap.lineChannel];
    float* output = tapOutputs.data() + (std::size_t) tapIndex * chunkSize;
    auto& memory = chainMemory[(size_t) tapIndex];
    auto& colourMemory = chainColourMemory[(size_t) tapIndex];

    const float startLevel = rememberedLevels[(size_t) tapIndex];
    const float levelChange = tap.level - startLevel;
    int writePosition = writePositions[(size_t) tap.lineChannel][(size_t) tap.segment];

    for (int m = 0; m < length; ++m)
    {
        segment[writePosition] = source[m];

        const double delay = std::clamp (delays[(size_t) m] + spreadSamples, minDelaySamples, maxDelay);
        double readPosition = writePosition - delay;
        if (readPosition < 0.0)
            readPosition += segmentLength;

        const float read = readCubic (segment, segmentLength, readPosition);
        const float y = applyCharacterAndColour (read, memory, colourMemory, tap.index, mode, colour,
                                                 activeProfile, colourProfile) * chunkGain[(size_t) m];
        // The chain carries no level: what the next repeat receives never depends on the drawing.
        output[m] = y;

        // Levels move linearly across the block, so a redrawn curve never clicks.
        const float level = startLevel + levelChange * (float) (start + m + 1) / (float) blockLength;
        // Pitched repeats will pass through the pitch-shifter bank here; until it exists they
        // play unpitched at their own time.
        wet[m] += y * level;

        if (++writePosition == segmentLength)
            writePosition = 0;
    }

    writePositions[(size_t) tap.lineChannel][(size_t) tap.segment] = writePosition;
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
        prepareChunk (input, channels, start, length, pingPongInput);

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
            renderTap (i, tap, source, wet[tap.outChannel] + start, start, length, numSamples, mode, colour);
        }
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
