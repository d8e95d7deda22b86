#pragma once

#include "FrameShift.h"
#include "engine/FftPlan.h"

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

// What one frame of a pitch shifter works in: the FFT and its buffers, both channels' spectra
// as analysed and as shifted, and the shift's scratch. Nothing in it outlives a frame, so
// shifters of one frame size that run one after another share one.
struct ShifterWork
{
    ShifterWork() = default;
    explicit ShifterWork (int fftSize);

    int fftSize() const { return fft.size(); }
    std::size_t bytes() const;

    FftScratch fftScratch;
    FftPlan fft;
    std::array<std::vector<std::complex<float>>, ShiftHistory::maxChannels> spectra, shifted;
    // Each channel's shifted frame back in time, windowed, before it is added to the output.
    std::array<std::vector<float>, ShiftHistory::maxChannels> frames;
    ShiftScratch shift;
};
