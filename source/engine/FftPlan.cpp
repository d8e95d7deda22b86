#include "FftPlan.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace
{
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

bool isFastSize (int n)
{
    if (n < 2 || n % 2 != 0)
        return false;
    for (const int factor : { 2, 3, 5, 7 })
        while (n % factor == 0)
            n /= factor;
    return n == 1;
}
} // namespace

FftPlan::FftPlan (int size)
    : length (size)
{
    std::lock_guard<std::mutex> guard (plannerLock());
    time = fftwf_alloc_real ((std::size_t) length);
    auto* complexBins = fftwf_alloc_complex ((std::size_t) numBins());
    spectrum = reinterpret_cast<std::complex<float>*> (complexBins);
    // Estimated plans take milliseconds to make; measured ones would take seconds per size.
    forwardPlan = fftwf_plan_dft_r2c_1d (length, time, complexBins, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    inversePlan = fftwf_plan_dft_c2r_1d (length, complexBins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    for (int i = 0; i < length; ++i)
        time[i] = 0.0f;
    for (int k = 0; k < numBins(); ++k)
        spectrum[k] = {};
}

FftPlan::~FftPlan()
{
    release();
}

FftPlan::FftPlan (FftPlan&& other) noexcept
{
    *this = std::move (other);
}

FftPlan& FftPlan::operator= (FftPlan&& other) noexcept
{
    if (this != &other)
    {
        release();
        length = std::exchange (other.length, 0);
        time = std::exchange (other.time, nullptr);
        spectrum = std::exchange (other.spectrum, nullptr);
        forwardPlan = std::exchange (other.forwardPlan, nullptr);
        inversePlan = std::exchange (other.inversePlan, nullptr);
    }
    return *this;
}

void FftPlan::release() noexcept
{
    if (time == nullptr)
        return;
    std::lock_guard<std::mutex> guard (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    fftwf_free (time);
    fftwf_free (spectrum);
    time = nullptr;
    spectrum = nullptr;
}

std::size_t FftPlan::bufferBytes() const
{
    return (std::size_t) length * sizeof (float) + (std::size_t) numBins() * sizeof (std::complex<float>);
}

void FftPlan::forward() const noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (forwardPlan));
}

void FftPlan::inverse() const noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (inversePlan));
}

int fastFftSizeAtLeast (int minimum)
{
    int n = std::max (2, minimum);
    while (! isFastSize (n))
        ++n;
    return n;
}

int fastFftSizeAtMost (int maximum)
{
    int n = maximum;
    while (n > 2 && ! isFastSize (n))
        --n;
    return std::max (2, n);
}
