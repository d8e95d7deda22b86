/*
 * Filters one or two channels in place through the bands that are on, one after another, while
 * their settings glide towards the target. process() first lets loadBands() adopt switch, type and
 * slope changes at once, then cuts the block at glide-step borders. At each border
 * smoothAndDesign() moves the settings and redesigns the sections if they changed. prepare() must
 * run before process(), since it sets the smoothing for the sample rate.
 */
#include "EqSection.h"

#include <algorithm>
#include <cmath>

namespace
{
// Compares exactly on purpose: a design is reused only when the glide no longer changes a single
// float.
bool sameSettings (const EqBand& a, const EqBand& b) noexcept
{
    return a.on == b.on && a.type == b.type && a.slope == b.slope && a.freq == b.freq && a.gain == b.gain && a.q == b.q;
}

// Both channels through one section in one loop, so their recurrences overlap.
void filterSection (const BiquadCoefficients<double>& c, BiquadState<double>* states, float* const* channels,
                    int numChannels, int start, int length) noexcept
{
    // The states are copied to locals for the loop and written back afterwards. Any count other
    // than two filters channel 0 alone.
    if (numChannels == 2)
    {
        BiquadState<double> left = states[0], right = states[1];
        float* l = channels[0] + start;
        float* r = channels[1] + start;
        for (int m = 0; m < length; ++m)
        {
            l[m] = (float) processBiquad (c, left, (double) l[m]);
            r[m] = (float) processBiquad (c, right, (double) r[m]);
        }
        states[0] = left;
        states[1] = right;
        return;
    }

    BiquadState<double> state = states[0];
    float* x = channels[0] + start;
    for (int m = 0; m < length; ++m)
        x[m] = (float) processBiquad (c, state, (double) x[m]);
    states[0] = state;
}
} // namespace

void EqSection::prepare (double sampleRate)
{
    rate = sampleRate;
    // The share of the remaining distance covered per step, for a 30 ms time constant: about 0.022
    // at 48 kHz.
    smoothing = 1.0 - std::exp (-stepSamples / (0.03 * sampleRate));
    // Makes the next loadBands() take over every target directly, so playback does not begin with
    // a glide from old settings.
    resetPending = true;
    stepPosition = 0;
    for (auto& band : bands)
    {
        band.memory = {};
        band.designed = false;
    }
}

void EqSection::loadBands (const EqBandSet& target) noexcept
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = bands[i];
        const auto& wanted = target[i];
        // Frequency, gain and Q are left out here because they glide. The other changes yield a
        // different filter, for which the old memories would be meaningless.
        if (resetPending || band.running.on != wanted.on || band.running.type != wanted.type || band.running.slope != wanted.slope)
        {
            band.running = wanted;
            band.memory = {};
            band.designed = false;
        }
    }
    resetPending = false;
}

void EqSection::smoothAndDesign (BandState& band, const EqBand& target) noexcept
{
    auto& r = band.running;
    // Halfway on the log scale from 100 to 1000 Hz is about 316 Hz, so the glide sounds even. The
    // lower limits on the targets keep the logarithms finite.
    r.freq = (float) std::exp (std::log ((double) r.freq) + (std::log (std::max (1.0, (double) target.freq)) - std::log ((double) r.freq)) * smoothing);
    r.q = (float) std::exp (std::log ((double) r.q) + (std::log (std::max (0.01, (double) target.q)) - std::log ((double) r.q)) * smoothing);
    r.gain = (float) (r.gain + (target.gain - r.gain) * smoothing);

    // Once the glide has settled the design would come out the same: keep it.
    if (band.designed && sameSettings (r, band.designedFor))
        return;

    // Back to identity first, as the design writes only the sections it uses. The filter memories
    // stay, so the sound runs on through a redesign.
    band.coefficients = {};
    band.sectionCount = designEqBand (r, rate, band.coefficients);
    band.designedFor = r;
    band.designed = true;
}

void EqSection::process (float* const* channels, int numChannels, int numSamples, const EqBandSet& target, bool enabled) noexcept
{
    // Runs even when disabled, so switch and type changes are adopted meanwhile; the glide and the
    // filter memories of unchanged bands stand still.
    loadBands (target);
    if (! enabled)
        return;

    // The glide advances once per 32 samples of audio, however the host cuts its blocks: a
    // step begun in one call is finished in the next.
    numChannels = std::min (numChannels, 2);
    for (int start = 0; start < numSamples;)
    {
        // With stepPosition at 20, a block of 100 samples is cut into 12, 32, 32 and 24, and the
        // next call finds stepPosition at 24.
        const int length = std::min (stepSamples - stepPosition, numSamples - start);
        for (size_t i = 0; i < bands.size(); ++i)
        {
            auto& band = bands[i];
            if (! band.running.on)
                continue;

            // The second condition serves a band that was switched on or retyped in mid-step: it
            // needs coefficients before its first sample.
            if (stepPosition == 0 || ! band.designed)
                smoothAndDesign (band, target[i]);
            for (int s = 0; s < band.sectionCount; ++s)
            {
                // Memory is stored by channel and then section, while filterSection() wants one
                // section's states side by side.
                BiquadState<double> states[2] = { band.memory[0][(size_t) s], band.memory[1][(size_t) s] };
                filterSection (band.coefficients[(size_t) s], states, channels, numChannels, start, length);
                band.memory[0][(size_t) s] = states[0];
                band.memory[1][(size_t) s] = states[1];
            }
        }
        start += length;
        stepPosition = (stepPosition + length) % stepSamples;
    }
}
