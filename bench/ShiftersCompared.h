#pragma once

// The shifters the benches compare: ours, and Rubber Band (R3 engine, high-quality pitch) in
// real time and offline, each fed a mono signal on both channels. Rubber Band is the reference
// we measure against; only the benches link it.
#include "engine/pitch/PitchShifter.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace compared
{
constexpr int chunk = 512;

using Signal = std::vector<float>;

// One shifter under test: processes a mono signal (fed to both channels) and returns the left
// output, one sample per input sample, plus what it reports as its latency.
struct Shifter
{
    virtual ~Shifter() = default;
    virtual Signal run (const Signal& input) = 0;
    virtual double reportedLatency() const = 0;
    virtual void reset() = 0;
};

struct OurShifter : Shifter
{
    PitchShifter shifter;
    int framePhase;
    // `phase` places the frame grid (PitchShifter::setFramePhase); below 0 it is left as configured.
    OurShifter (double sr, double factor, int phase = -1) : framePhase (phase)
    {
        shifter.configure ((int) (0.06 * sr), (int) (0.015 * sr), factor);
        reset();
    }

    Signal run (const Signal& input) override
    {
        Signal left (input.size()), right (input.size());
        for (size_t start = 0; start < input.size(); start += chunk)
        {
            const int n = (int) std::min<size_t> (chunk, input.size() - start);
            const float* in[2] = { input.data() + start, input.data() + start };
            float* out[2] = { left.data() + start, right.data() + start };
            shifter.process (in, out, n);
        }
        return left;
    }
    double reportedLatency() const override { return shifter.inputLatency() + shifter.outputLatency(); }
    void reset() override
    {
        shifter.reset();
        if (framePhase >= 0)
            shifter.setFramePhase (framePhase);
    }
};

struct RubberBandShifter : Shifter
{
    RubberBand::RubberBandStretcher stretcher;
    RubberBandShifter (double sr, double factor)
        : stretcher ((size_t) sr, 2,
                     RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFiner
                         | RubberBand::RubberBandStretcher::OptionWindowShort | RubberBand::RubberBandStretcher::OptionPitchHighQuality,
                     1.0, factor)
    {
        stretcher.setMaxProcessSize (chunk);
    }

    // Output comes as the stretcher makes it. A host plays silence while a stretcher has
    // nothing to give, so the shortfall is put in front: the result is what a host would hear,
    // one sample out for every sample in.
    Signal run (const Signal& input) override
    {
        Signal output;
        output.reserve (input.size() + 8 * chunk);
        std::vector<float> left (chunk), right (chunk);
        for (size_t start = 0; start < input.size(); start += chunk)
        {
            const int n = (int) std::min<size_t> (chunk, input.size() - start);
            const float* in[2] = { input.data() + start, input.data() + start };
            stretcher.process (in, (size_t) n, false);
            for (int available = stretcher.available(); available > 0; available = stretcher.available())
            {
                const int take = std::min (available, chunk);
                float* out[2] = { left.data(), right.data() };
                stretcher.retrieve (out, (size_t) take);
                output.insert (output.end(), left.begin(), left.begin() + take);
            }
        }
        Signal aligned (input.size(), 0.0f);
        const size_t missing = input.size() > output.size() ? input.size() - output.size() : 0;
        std::copy (output.begin(), output.begin() + (long) (input.size() - missing), aligned.begin() + (long) missing);
        return aligned;
    }
    double reportedLatency() const override { return (double) stretcher.getStartDelay(); }
    void reset() override { stretcher.reset(); }
};

// Rubber Band at its best: offline, having studied the whole input first. Its output is
// aligned with the input, so it reports no latency.
struct RubberBandOfflineShifter : Shifter
{
    double sr, factor;
    RubberBandOfflineShifter (double rate, double transposeFactor) : sr (rate), factor (transposeFactor) {}

    Signal run (const Signal& input) override
    {
        RubberBand::RubberBandStretcher stretcher ((size_t) sr, 2,
                                                   RubberBand::RubberBandStretcher::OptionProcessOffline
                                                       | RubberBand::RubberBandStretcher::OptionEngineFiner
                                                       | RubberBand::RubberBandStretcher::OptionPitchHighQuality,
                                                   1.0, factor);
        stretcher.setExpectedInputDuration (input.size());
        stretcher.setMaxProcessSize (chunk);
        Signal output;
        std::vector<float> left (chunk), right (chunk);
        const auto collect = [&] {
            for (int available = stretcher.available(); available > 0; available = stretcher.available())
            {
                const int take = std::min (available, chunk);
                float* out[2] = { left.data(), right.data() };
                stretcher.retrieve (out, (size_t) take);
                output.insert (output.end(), left.begin(), left.begin() + take);
            }
        };
        for (const bool studying : { true, false })
            for (size_t start = 0; start < input.size(); start += chunk)
            {
                const int n = (int) std::min<size_t> (chunk, input.size() - start);
                const float* in[2] = { input.data() + start, input.data() + start };
                const bool last = start + (size_t) n >= input.size();
                if (studying)
                    stretcher.study (in, (size_t) n, last);
                else
                {
                    stretcher.process (in, (size_t) n, last);
                    collect();
                }
            }
        collect();
        output.resize (input.size(), 0.0f);
        return output;
    }
    double reportedLatency() const override { return 0.0; }
    void reset() override {}
};

enum class Kind
{
    ours,
    rubberBandRealTime,
    rubberBandOffline
};

const char* nameOf (Kind kind)
{
    return kind == Kind::ours ? "Mirvane" : kind == Kind::rubberBandRealTime ? "RB-RT" : "RB-offline";
}

std::unique_ptr<Shifter> makeShifter (Kind kind, double sr, double factor)
{
    if (kind == Kind::ours)
        return std::make_unique<OurShifter> (sr, factor);
    if (kind == Kind::rubberBandRealTime)
        return std::make_unique<RubberBandShifter> (sr, factor);
    return std::make_unique<RubberBandOfflineShifter> (sr, factor);
}
} // namespace compared
