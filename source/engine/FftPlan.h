#pragma once

#include <complex>
#include <cstddef>

// Aligned working memory for real FFTs of up to `capacity` samples: the time samples and the
// spectrum. Plans made on it all work in it, so shifters that never run at the same time can
// share one. A spare time buffer and spectrum of the same sizes hold what one frame's work
// must keep while the plan's own buffers are in use.
class FftScratch
{
public:
    FftScratch() = default;
    explicit FftScratch (int capacity);
    ~FftScratch();

    FftScratch (FftScratch&& other) noexcept;
    FftScratch& operator= (FftScratch&& other) noexcept;
    FftScratch (const FftScratch&) = delete;
    FftScratch& operator= (const FftScratch&) = delete;

    int capacity() const { return size; }
    float* time() const { return samples; }
    std::complex<float>* bins() const { return spectrum; }
    float* spareTime() const { return spareSamples; }
    std::complex<float>* spareBins() const { return spareSpectrum; }
    std::size_t bytes() const;

private:
    void release() noexcept;

    int size = 0;
    float* samples = nullptr;
    std::complex<float>* spectrum = nullptr;
    float* spareSamples = nullptr;
    std::complex<float>* spareSpectrum = nullptr;
};

// A real FFT of one size, planned on a scratch: `forward` turns the scratch's first `size()`
// time samples into its first `numBins()` bins, `inverse` turns them back (scaled by the size).
// Plans are made and destroyed only here, under one lock, because the FFT library's planner is
// not thread-safe and two plug-in instances may prepare at the same time. Executing a plan
// needs no lock.
class FftPlan
{
public:
    FftPlan() = default;
    FftPlan (int size, const FftScratch& scratch);
    ~FftPlan();

    FftPlan (FftPlan&& other) noexcept;
    FftPlan& operator= (FftPlan&& other) noexcept;
    FftPlan (const FftPlan&) = delete;
    FftPlan& operator= (const FftPlan&) = delete;

    int size() const { return length; }
    int numBins() const { return length / 2 + 1; }
    float* timeData() const { return time; }
    std::complex<float>* bins() const { return spectrum; }

    void forward() const noexcept;
    void inverse() const noexcept;

private:
    void release() noexcept;

    int length = 0;
    float* time = nullptr;
    std::complex<float>* spectrum = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

// The largest size <= `maximum` (at least 2) that is even and has no prime factor above 7:
// the sizes the FFT library handles fastest.
int fastFftSizeAtMost (int maximum);
