/*
 * Sizes one frame's working buffers from the FFT size at construction, and adds up the memory they
 * reserve.
 */
#include "ShifterWork.h"

// The struct declares fftScratch before fft, so it is already built when fft's constructor
// receives it; keep that order.
ShifterWork::ShifterWork (int fftSize) : fftScratch (fftSize), fft (fftSize, fftScratch)
{
    // A real signal's spectrum is fully held by bins 0 to fftSize / 2: 1025 for a size of 2048.
    const int bins = fftSize / 2 + 1;
    for (int c = 0; c < ShiftHistory::maxChannels; ++c)
    {
        spectra[(size_t) c].assign ((size_t) bins, {});
        shifted[(size_t) c].assign ((size_t) bins, {});
        frames[(size_t) c].assign ((size_t) fftSize, 0.0f);
    }
    shift.allocate (bins);
}

std::size_t ShifterWork::bytes() const
{
    std::size_t total = fftScratch.bytes() + shift.bytes();
    for (int c = 0; c < ShiftHistory::maxChannels; ++c)
        total += (spectra[(size_t) c].capacity() + shifted[(size_t) c].capacity()) * sizeof (std::complex<float>)
                 + frames[(size_t) c].capacity() * sizeof (float);
    return total;
}
