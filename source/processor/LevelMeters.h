#pragma once

#include <array>
#include <atomic>

// What the meters show, fed by the audio thread and read by the window: each channel's peak
// going in and coming out, and the most the ducker took off the repeats, since the window last
// read them. Lock-free: the audio thread only raises each value, the window takes and clears it.
class LevelMeters
{
public:
    struct Reading
    {
        std::array<float, 2> input {}, output {};  // peaks, 1 is full scale
        float duckDb = 0.0f;                       // reduction, 0 or more
    };

    // Audio thread, once a block.
    void add (const std::array<float, 2>& inputPeaks, const std::array<float, 2>& outputPeaks, float duckDb) noexcept
    {
        for (size_t c = 0; c < 2; ++c)
        {
            raise (input[c], inputPeaks[c]);
            raise (output[c], outputPeaks[c]);
        }
        raise (duck, duckDb);
    }

    // Message thread: what arrived since the last call.
    Reading take() noexcept
    {
        Reading r;
        for (size_t c = 0; c < 2; ++c)
        {
            r.input[c] = input[c].exchange (0.0f);
            r.output[c] = output[c].exchange (0.0f);
        }
        r.duckDb = duck.exchange (0.0f);
        return r;
    }

private:
    // Not finite values (a host's NaN) are no level.
    static void raise (std::atomic<float>& value, float candidate) noexcept
    {
        float now = value.load (std::memory_order_relaxed);
        while (candidate > now && ! value.compare_exchange_weak (now, candidate, std::memory_order_relaxed))
        {
        }
    }

    std::array<std::atomic<float>, 2> input {}, output {};
    std::atomic<float> duck { 0.0f };
};
