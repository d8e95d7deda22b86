/*
 * Turns equaliser bands into normalised second-order sections and reads the magnitude response of
 * such sections. designEqBand() limits the frequency and Q, derives the shared angles and fills
 * one to four sections according to the type. EqResponseCurve collects the sections of the bands
 * that are on and multiplies their magnitudes at a frequency. designEqBand() itself ignores the on
 * switch, so its callers have to check it.
 */
#include "EqBand.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthQ = 0.70710678;

// Values derived once per band from its limited frequency and Q. Only the first-order cut needs
// omega itself.
struct Angles
{
    double cs, sn, alpha, omega;
};

// The shelf settles at a squared, hence the division by 40: +12 dB gives a of about 2 and a
// plateau of about 4 times. At 0 dB numerator and denominator are equal and the section is flat.
// The coefficients come in the order b0, b1, b2, a1, a2, divided by a0.
BiquadCoefficients<double> shelf (bool high, double gainDb, const Angles& w)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (a) * w.alpha;
    const double cs = w.cs;

    if (! high)
    {
        const double a0 = (a + 1) + (a - 1) * cs + beta;
        return { a * ((a + 1) - (a - 1) * cs + beta) / a0, 2 * a * ((a - 1) - (a + 1) * cs) / a0,
                 a * ((a + 1) - (a - 1) * cs - beta) / a0, -2 * ((a - 1) + (a + 1) * cs) / a0,
                 ((a + 1) + (a - 1) * cs - beta) / a0 };
    }

    const double a0 = (a + 1) - (a - 1) * cs + beta;
    return { a * ((a + 1) + (a - 1) * cs + beta) / a0, -2 * a * ((a - 1) + (a + 1) * cs) / a0,
             a * ((a + 1) + (a - 1) * cs - beta) / a0, 2 * ((a - 1) - (a + 1) * cs) / a0,
             ((a + 1) - (a - 1) * cs - beta) / a0 };
}

BiquadCoefficients<double> secondOrderCut (bool lowCut, double sectionQ, const Angles& w)
{
    // Computed from the section's own Q, as the alpha in w belongs to the band's Q and would be
    // wrong for cascaded sections.
    const double alpha = w.sn / (2.0 * sectionQ);
    const double d = 1.0 + alpha;
    // The feed-forward terms of a low cut sum to zero, so a constant input is removed; those of a
    // high cut keep a constant at unity gain.
    const double k = lowCut ? 1.0 + w.cs : 1.0 - w.cs;
    return { k / (2 * d), (lowCut ? -k : k) / d, k / (2 * d), -2 * w.cs / d, (1 - alpha) / d };
}

int designCut (bool lowCut, int slope, double q, const Angles& w, EqBandCoefficients& out)
{
    switch (std::clamp (slope, 0, 3))
    {
        case 0:
        {
            // A first-order section has no resonance, so Q has no effect at this slope. The
            // tangent makes up for the bilinear transform's frequency warping and keeps the corner
            // at the chosen frequency.
            const double u = std::tan (w.omega / 2.0);
            const double a1 = (u - 1) / (u + 1);
            out[0] = lowCut ? BiquadCoefficients<double> { 1 / (u + 1), -1 / (u + 1), 0, a1, 0 }
                            : BiquadCoefficients<double> { u / (u + 1), u / (u + 1), 0, a1, 0 };
            return 1;
        }
        case 1:
            out[0] = secondOrderCut (lowCut, q, w);
            return 1;
        case 2:
            // These are the section Qs of a fourth-order Butterworth filter. The band's Q scales
            // only the sharper one, so 0.7071 gives the maximally flat cut and higher values raise
            // a peak at the corner.
            out[0] = secondOrderCut (lowCut, 0.5412, w);
            out[1] = secondOrderCut (lowCut, 1.3066 * q / butterworthQ, w);
            return 2;
        default:
            // The eighth-order Butterworth set; again only the sharpest section follows the band's
            // Q.
            out[0] = secondOrderCut (lowCut, 0.5098, w);
            out[1] = secondOrderCut (lowCut, 0.6013, w);
            out[2] = secondOrderCut (lowCut, 0.9, w);
            out[3] = secondOrderCut (lowCut, 2.5629 * q / butterworthQ, w);
            return 4;
    }
}

// Evaluates the transfer function at z1, the inverse of z on the unit circle.
double sectionMagnitude (const BiquadCoefficients<double>& c, std::complex<double> z1)
{
    const auto z2 = z1 * z1;
    return std::abs (c.b0 + c.b1 * z1 + c.b2 * z2) / std::abs (1.0 + c.a1 * z1 + c.a2 * z2);
}
} // namespace

int designEqBand (const EqBand& band, double fs, EqBandCoefficients& out)
{
    // Staying below half the sample rate keeps the sine, and with it alpha, above zero, which the
    // stability of the sections depends on.
    const double f = std::clamp ((double) band.freq, 10.0, 0.49 * fs);
    const double q = std::clamp ((double) band.q, 0.025, 40.0);
    const double omega = 2.0 * pi * f / fs;
    const Angles w { std::cos (omega), std::sin (omega), std::sin (omega) / (2.0 * q), omega };

    switch (band.type)
    {
        case bellBand:
        {
            // Flipping the sign of the gain swaps numerator and denominator, so a cut exactly
            // undoes a boost of the same size, frequency and Q.
            const double a = std::pow (10.0, band.gain / 40.0);
            const double d = 1.0 + w.alpha / a;
            out[0] = { (1 + w.alpha * a) / d, -2 * w.cs / d, (1 - w.alpha * a) / d, -2 * w.cs / d, (1 - w.alpha / a) / d };
            return 1;
        }
        case lowShelfBand:
            out[0] = shelf (false, band.gain, w);
            return 1;
        case highShelfBand:
            out[0] = shelf (true, band.gain, w);
            return 1;
        case lowCutBand:
        case highCutBand:
            return designCut (band.type == lowCutBand, band.slope, q, w, out);
        case notchBand:
        {
            const double d = 1.0 + w.alpha;
            out[0] = { 1 / d, -2 * w.cs / d, 1 / d, -2 * w.cs / d, (1 - w.alpha) / d };
            return 1;
        }
        case bandPassBand:
        {
            const double d = 1.0 + w.alpha;
            out[0] = { w.alpha / d, 0, -w.alpha / d, -2 * w.cs / d, (1 - w.alpha) / d };
            return 1;
        }
        case tiltShelfBand:
            // Each shelf takes half the gain: +6 dB lowers the lows by 3 dB and raises the highs
            // by 3 dB, and the two cancel at the band's frequency.
            out[0] = shelf (false, -band.gain / 2.0, w);
            out[1] = shelf (true, band.gain / 2.0, w);
            return 2;
        // An unknown type leaves the sections untouched, and the count of 0 tells the caller to
        // run none.
        default:
            return 0;
    }
}

EqResponseCurve::EqResponseCurve (const EqBandSet& bands, double rate) : sampleRate (rate)
{
    for (const auto& band : bands)
    {
        if (! band.on)
            continue;

        EqBandCoefficients designed {};
        const int designedCount = designEqBand (band, sampleRate, designed);
        // Packed without gaps; the array has room for six bands of four sections each.
        for (int i = 0; i < designedCount; ++i)
            sections[(size_t) count++] = designed[(size_t) i];
    }
}

double EqResponseCurve::db (double frequency) const
{
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    double product = 1.0;
    for (int i = 0; i < count; ++i)
        product *= sectionMagnitude (sections[(size_t) i], z1);

    // With no band on, the product stays 1 and reads 0 dB. The floor keeps the logarithm finite in
    // a notch, at -240 dB.
    return 20.0 * std::log10 (std::max (product, 1.0e-12));
}

double eqResponseDb (const EqBandSet& bands, double frequency, double sampleRate)
{
    return EqResponseCurve (bands, sampleRate).db (frequency);
}
