#pragma once

#include <complex>
#include <cstddef>

// A real FFT of one size with its own aligned buffers: `forward` turns `timeData()` into
// `bins()`, `inverse` turns `bins()` back into `timeData()` (scaled by the size). Plans are made
// and destroyed only here, under one lock, because the FFT library's planner is not thread-safe
// and two plug-in instances may prepare at the same time. Executing a plan needs no lock.
class FftPlan
{
public:
    FftPlan() = default;
    explicit FftPlan (int size);
    ~FftPlan();

    FftPlan (FftPlan&& other) noexcept;
    FftPlan& operator= (FftPlan&& other) noexcept;
    FftPlan (const FftPlan&) = delete;
    FftPlan& operator= (const FftPlan&) = delete;

    int size() const { return length; }
    int numBins() const { return length / 2 + 1; }
    float* timeData() const { return time; }
    std::complex<float>* bins() const { return spectrum; }
    std::size_t bufferBytes() const;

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

// The smallest size >= `minimum` whose only prime factors are 2, 3, 5 and 7 and that is even:
// the sizes the FFT library handles fastest.
int fastFftSizeAtLeast (int minimum);
// The largest such size <= `maximum` (at least 2).
int fastFftSizeAtMost (int maximum);
