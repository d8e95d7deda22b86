#pragma once

#include <cstddef>
#include <vector>

// Halves or doubles a sample rate with a linear-phase half-band low-pass, so that a shifter at
// 88.2 kHz and above can work at the audible band's own rate. A half-band filter's taps are zero
// at every even distance from its centre but the centre itself (which is one half), so each
// output sample costs one dot product over half the taps, on samples that lie side by side.
//
// The filter keeps 0 to 20 kHz within a few thousandths of a dB and takes 80 dB off from where the
// halved rate would fold sound back into that band (the halved rate less 20 kHz) up. What lies
// between 20 kHz and there folds into the top of the halved rate's band, which the shifter never
// reads; a doubled signal's images start there too, all of them above hearing.
//
// Both directions delay by `delay()` samples of the higher rate, a whole number: a halving and
// a doubling together delay a sound of the band by exactly twice that.
struct HalfBandDesign
{
    // For halving `higherRate` to `higherRate / 2`.
    explicit HalfBandDesign (double higherRate);

    // The taps beside the centre, in order of time: those at odd distances -(2K + 1) ... 2K + 1.
    std::vector<float> sideTaps;
    int delay() const { return (int) sideTaps.size() - 1; }
};

// Halves the rate of one channel: one output sample for each even-numbered input sample
// (counted from the last reset), made as it arrives.
class RateHalver
{
public:
    void prepare (const HalfBandDesign& design, int maxInput);
    void reset() noexcept;
    // Whether the next input counts as odd-numbered (no output for it): set on a halver at
    // rest to place its outputs on a clock others share.
    void setNextOdd (bool nextOdd) noexcept { odd = nextOdd; }
    // Returns the number of samples written to `output` (at most (count + 1) / 2).
    int process (const float* input, int count, float* output) noexcept;
    std::size_t bytes() const { return (taps.capacity() + evens.capacity() + odds.capacity()) * sizeof (float); }

private:
    std::vector<float> taps;
    std::vector<float> evens;  // the even-numbered inputs: history, then this call's
    std::vector<float> odds;   // the odd-numbered inputs, for the centre tap
    int history = 0;           // inputs kept from call to call, in each of the two
    int centreLag = 0;         // how far back of the newest odd input the centre tap reads
    bool odd = false;          // the next input is an odd-numbered one
};

// Doubles the rate of one channel: two output samples for every input sample.
class RateDoubler
{
public:
    void prepare (const HalfBandDesign& design, int maxInput);
    void reset() noexcept;
    // Writes 2 * count samples to `output`.
    void process (const float* input, int count, float* output) noexcept;
    std::size_t bytes() const { return (taps.capacity() + inputs.capacity() + filtered.capacity()) * sizeof (float); }

private:
    std::vector<float> taps;  // the side taps, doubled for the zeros between the inputs
    std::vector<float> inputs;
    std::vector<float> filtered;  // this call's even outputs
    int history = 0;
};
