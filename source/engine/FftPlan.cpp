/*
 * Owns the aligned FFTW buffers and the plans that run in them. A scratch allocates a working pair
 * and a spare pair, and a plan borrows the working pair's pointers without owning them. The
 * scratch's buffers must therefore stay allocated for as long as a plan on them is executed.
 * Moving a scratch hands over the same buffers, so the pointers in its plans stay valid.
 */
#include "FftPlan.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace
{
std::mutex& plannerLock()
{
    // Shared by all plans in the process; C++ makes the first-use initialisation of a local static
    // thread-safe.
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
    // Only factors above 7 can be left over: 90 reduces to 1 and passes, 22 leaves 11 and fails.
    return n == 1;
}
} // namespace

FftScratch::FftScratch (int capacity)
    : size (capacity)
{
    for (auto* time : { &samples, &spareSamples })
    {
        *time = fftwf_alloc_real ((std::size_t) size);
        std::fill (*time, *time + size, 0.0f);
    }
    // A real signal of n samples has n / 2 + 1 distinct bins; the rest mirror them as conjugates.
    for (auto* bins : { &spectrum, &spareSpectrum })
    {
        *bins = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((std::size_t) size / 2 + 1));
        std::fill (*bins, *bins + size / 2 + 1, std::complex<float> {});
    }
}

FftScratch::~FftScratch()
{
    release();
}

FftScratch::FftScratch (FftScratch&& other) noexcept
{
    *this = std::move (other);
}

FftScratch& FftScratch::operator= (FftScratch&& other) noexcept
{
    if (this != &other)
    {
        release();
        // The source ends up with size 0 and null pointers, so its destructor frees nothing.
        size = std::exchange (other.size, 0);
        samples = std::exchange (other.samples, nullptr);
        spectrum = std::exchange (other.spectrum, nullptr);
        spareSamples = std::exchange (other.spareSamples, nullptr);
        spareSpectrum = std::exchange (other.spareSpectrum, nullptr);
    }
    return *this;
}

void FftScratch::release() noexcept
{
    for (auto* time : { &samples, &spareSamples })
    {
        fftwf_free (*time);
        *time = nullptr;
    }
    for (auto* bins : { &spectrum, &spareSpectrum })
    {
        fftwf_free (*bins);
        *bins = nullptr;
    }
}

std::size_t FftScratch::bytes() const
{
    // Doubled because the spare pair is as large as the working pair.
    return 2 * ((std::size_t) size * sizeof (float) + ((std::size_t) size / 2 + 1) * sizeof (std::complex<float>));
}

FftPlan::FftPlan (int size, const FftScratch& scratch)
    : length (size), time (scratch.time()), spectrum (scratch.bins())
{
    std::lock_guard<std::mutex> guard (plannerLock());
    auto* complexBins = reinterpret_cast<fftwf_complex*> (spectrum);
    // Estimated plans take milliseconds to make and leave the arrays alone; measured ones would
    // take seconds per size.
    forwardPlan = fftwf_plan_dft_r2c_1d (length, time, complexBins, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    // Either transform may overwrite its input, so data needed afterwards must be copied out
    // beforehand, for example to the spare buffers.
    inversePlan = fftwf_plan_dft_c2r_1d (length, complexBins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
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
    // Default-constructed and moved-from plans hold nothing, so they skip the lock. Both plans are
    // made together, so checking one covers the pair.
    if (forwardPlan == nullptr)
        return;
    std::lock_guard<std::mutex> guard (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    forwardPlan = nullptr;
    inversePlan = nullptr;
}

void FftPlan::forward() const noexcept
{
    // Needs a plan built with a size, and no other plan running on the same scratch, since they
    // share its buffers.
    fftwf_execute (static_cast<fftwf_plan> (forwardPlan));
}

void FftPlan::inverse() const noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (inversePlan));
}

int fastFftSizeAtMost (int maximum)
{
    int n = maximum;
    // From 23 the search rejects 23, 22 (factor 11) and 21 (odd) and stops at 20. A maximum below
    // 2 skips the loop and yields 2.
    while (n > 2 && ! isFastSize (n))
        --n;
    return std::max (2, n);
}
