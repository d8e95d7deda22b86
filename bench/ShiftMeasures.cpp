/*
 * Compares a processed signal with the input it came from and boils each aspect down to one figure
 * or a small set of them. The places to measure (onsets, partials, voiced frames) are found in the
 * input, and the output is then read at the same times, with frequencies multiplied by the factor
 * and periods divided by it. That only works while the two signals stay aligned sample for sample.
 * The measures share no state and can be called in any order; within one call, Yin and the FFT
 * plan reuse their buffers from frame to frame.
 */
#include "ShiftMeasures.h"

#include "engine/FftPlan.h"
#include "engine/KaiserWindow.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace measures
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Sum of squares over [from, to), cut at the signal's end, so a range that starts past the end
// gives 0.
double energy (const Signal& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

// Takes its own copy because nth_element reorders it. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

double decibels (double powerRatio)
{
    // The floor turns a ratio of 0 into -300 dB instead of minus infinity, which would swamp an
    // average.
    return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30));
}

// The level in dB of frequency `hz` in the Hann-windowed stretch of `length` samples centred on
// `centre`.
double levelAt (const Signal& x, double centre, int length, double hz, double sampleRate)
{
    // May be negative near the start of the signal, hence the signed index and the range check in
    // the loop. Centre 1000 and length 200 cover samples 900 to 1099.
    const auto first = (long) std::lround (centre) - length / 2;
    // One Fourier sum at exactly `hz`, not tied to an FFT's bin grid; the phase is carried from
    // sample to sample by multiplying with this unit step.
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    std::complex<double> turn = 1.0, sum;
    double windowSum = 0.0;
    for (int i = 0; i < length; ++i, turn *= step)
    {
        const long n = first + i;
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
        // Counted for samples outside the signal too, so a frame hanging over an edge reads as if
        // padded with silence.
        windowSum += w;
        if (n >= 0 && n < (long) x.size())
            sum += turn * (w * x[(size_t) n]);
    }
    // Dividing by the window's sum makes the level independent of `length`. A sine of amplitude A
    // reads about A / 2, an offset that cancels wherever two levels are subtracted.
    return 20.0 * std::log10 (std::max (std::abs (sum) / windowSum, 1.0e-12));
}

std::vector<size_t> onsetsOf (const Signal& x, double sampleRate)
{
    const auto block = (size_t) (0.005 * sampleRate);
    std::vector<double> blocks (x.size() / block);
    for (size_t b = 0; b < blocks.size(); ++b)
        blocks[b] = energy (x, b * block, (b + 1) * block);
    const double loudest = blocks.empty() ? 0.0 : *std::max_element (blocks.begin(), blocks.end());
    std::vector<size_t> onsets;
    constexpr size_t before = 12, after = 2, apart = 20;  // 60 ms, 10 ms, 100 ms
    // Starts where 12 earlier blocks exist and stops 12 blocks (60 ms) short of the end, which
    // leaves room for the body that attackShareChangeDb measures after each onset.
    for (size_t b = before; b + 12 < blocks.size(); ++b)
    {
        const double was = std::accumulate (blocks.begin() + (long) (b - before), blocks.begin() + (long) b, 0.0) / before;
        const double now = std::accumulate (blocks.begin() + (long) b, blocks.begin() + (long) (b + after), 0.0) / after;
        // An onset needs three times the mean energy of the 60 ms before it and more than a
        // thousandth (-30 dB) of the loudest block. As `now` spans two blocks, a strong rise in
        // the second one already marks the first.
        if (now > 3.0 * was && now > 1.0e-3 * loudest && (onsets.empty() || b * block >= onsets.back() + apart * block))
            onsets.push_back (b * block);
    }
    return onsets;
}

// Frequency in the input, and the stretch in seconds over which it sounds.
struct Partial
{
    double hz, start, end;
};

// Every note's first ten harmonics, at the frequency the input plays them (a piano's are a
// little sharp); partials of different notes within 2 % are one.
std::vector<Partial> partialsOf (const Signal& in, const std::vector<material::Note>& notes, double sampleRate)
{
    std::vector<Partial> partials;
    for (const auto& note : notes)
        for (int h = 1; h <= 10; ++h)
        {
            // Equal temperament with key 69 at 440 Hz: key 57 and h = 3 give 220 * 3 = 660 Hz.
            const double nominal = 440.0 * std::pow (2.0, (note.key - 69) / 12.0) * h;
            const double centre = (0.5 * (note.start + note.end)) * sampleRate;
            double best = nominal, bestLevel = -1.0e9;
            // Thirteen candidates from -1.2 % to +1.2 % in steps of 0.2 %; the bound lies slightly
            // past 0.012 so that rounding in the repeated additions can't drop the last.
            for (double d = -0.012; d <= 0.0121; d += 0.002)
            {
                const double level = levelAt (in, centre, (int) (0.2 * sampleRate), nominal * (1.0 + d), sampleRate);
                if (level > bestLevel)
                {
                    bestLevel = level;
                    best = nominal * (1.0 + d);
                }
            }
            // Merging also needs an overlap in time, so a pitch played again later gets an entry
            // of its own. A merged partial keeps the frequency found first and only its stretch
            // grows.
            const auto same = std::find_if (partials.begin(), partials.end(), [&] (const Partial& p) {
                return std::abs (p.hz - best) < 0.02 * best && p.start < note.end && note.start < p.end;
            });
            if (same != partials.end())
            {
                same->start = std::min (same->start, note.start);
                same->end = std::max (same->end, note.end);
            }
            else
                partials.push_back ({ best, note.start, note.end });
        }
    return partials;
}
} // namespace

double peakGainDb (const Signal& in, const Signal& out)
{
    const auto peakOf = [] (const Signal& x) {
        float peak = 1.0e-12f;
        // A NaN would drop out of the comparisons unnoticed, so any non-finite sample counts as
        // 1e30 and shows up as a gain of hundreds of dB.
        for (const float v : x)
            peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : std::max (peak, 1.0e30f);
        return (double) peak;
    };
    return 20.0 * std::log10 (peakOf (out) / peakOf (in));
}

Signal keptBand (const Signal& in, double factor, double sampleRate)
{
    if (factor <= 1.0)
        return in;
    // A Kaiser-windowed sinc: 80 dB down from 300 Hz past the edge.
    constexpr int half = 400;
    constexpr double beta = 8.0;
    // In cycles per sample: factor 2 at 48 kHz gives 10000 / 48000, about 0.208.
    const double cutoff = 20000.0 / factor / sampleRate;
    std::vector<float> taps (2 * half + 1);
    for (int k = -half; k <= half; ++k)
    {
        const double x = (double) k / half;
        // At k = 0 the quotient would be 0 / 0; 2 * cutoff is its limit.
        const double sinc = k == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * k) / (pi * k);
        taps[(size_t) (k + half)] = (float) (sinc * kaiserWindow (x, beta));
    }
    // With `half` zeros in front, the middle tap meets in[n] when kept[n] is formed, which cancels
    // the filter's delay. The zeros behind keep the last reads inside the buffer.
    Signal padded ((size_t) half, 0.0f);
    padded.insert (padded.end(), in.begin(), in.end());
    padded.resize (padded.size() + (size_t) half, 0.0f);
    Signal kept (in.size(), 0.0f);
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const float tap = taps[k];
        const float* from = padded.data() + k;
        for (size_t n = 0; n < kept.size(); ++n)
            kept[n] += tap * from[n];
    }
    return kept;
}

double levelDb (const Signal& in, const Signal& out)
{
    return decibels (energy (out, 0, out.size()) / energy (in, 0, in.size()));
}

double attackShareChangeDb (const Signal& in, const Signal& out, double sampleRate)
{
    const auto attack = (size_t) (0.01 * sampleRate), body = (size_t) (0.06 * sampleRate);
    double change = 0.0;
    const auto onsets = onsetsOf (in, sampleRate);
    // Each share is taken within one signal, so a plain gain cancels. An input share of 0.5 (-3
    // dB) against 0.25 (-6 dB) in the output adds -3 dB.
    for (const size_t o : onsets)
        change += decibels (energy (out, o, o + attack) / energy (out, o, o + body)) - decibels (energy (in, o, o + attack) / energy (in, o, o + body));
    return onsets.empty() ? 0.0 : change / (double) onsets.size();
}

Partials followPartials (const Signal& in, const Signal& out, const std::vector<material::Note>& notes, double factor,
                         double sampleRate)
{
    // Factor 0.5 halves the spacing of the partials and gives 200 ms frames. The input is read
    // with the same length, so both levels average over the same time.
    const double frameSeconds = 0.1 * std::max (1.0, 1.0 / factor);
    const int length = (int) (frameSeconds * sampleRate);
    const double hop = 0.0125;
    const int averaged = (int) std::lround (0.2 / hop);  // frames in the 200 ms average
    auto partials = partialsOf (in, notes, sampleRate);
    // Partials closer than the frames can part are left out, and those shifted out of hearing.
    std::vector<Partial> followed;
    for (const auto& p : partials)
    {
        // Closer than 25 Hz, which is 2.5 cycles of difference within 100 ms; the longer frames
        // keep that figure when shifting down. The test is symmetric, so both partials of a close
        // pair go. Comparing addresses works because p and q both refer into `partials`.
        const bool crowded = std::any_of (partials.begin(), partials.end(), [&] (const Partial& q) {
            return &q != &p && std::abs (q.hz - p.hz) < 2.5 / 0.1 && q.start < p.end && p.start < q.end;
        });
        // The upper limit holds for the partial before and after the shift: at factor 2 the
        // input's partial must lie below 8 kHz.
        if (! crowded && p.hz * factor > 35.0 && p.hz * std::max (1.0, factor) < 16000.0)
            followed.push_back (p);
    }

    // Levels in dB; the same index in both vectors is the same moment.
    struct Track
    {
        std::vector<double> in, out;
    };
    std::vector<Track> tracks;
    double loudest = -1.0e9;
    for (const auto& p : followed)
    {
        Track t;
        // The whole frame must lie at least 150 ms after the start, clear of the attack, and
        // finish by the end. At factor 1 a partial from 0 to 0.5 s has centres from 0.2 to about
        // 0.45 s.
        for (double s = p.start + 0.15 + 0.5 * frameSeconds; s + 0.5 * frameSeconds <= p.end; s += hop)
        {
            t.in.push_back (levelAt (in, s * sampleRate, length, p.hz, sampleRate));
            t.out.push_back (levelAt (out, s * sampleRate, length, p.hz * factor, sampleRate));
        }
        loudest = std::max (loudest, median (t.in));
        tracks.push_back (std::move (t));
    }

    Partials result;
    long lost = 0, frames = 0;
    double warble = 0.0, inputWarble = 0.0;
    long warbleFrames = 0;
    // Averages up to 16 frames, from i - 8 to i + 7; near the start the window stays at frame 0,
    // near the end it is cut short. `i` indexes the full track, not the list of heard frames.
    const auto unevenness = [&] (const std::vector<double>& level, size_t i) {
        const size_t from = i >= (size_t) averaged / 2 ? i - (size_t) averaged / 2 : 0;
        const size_t to = std::min (level.size(), from + (size_t) averaged);
        const double mean = std::accumulate (level.begin() + (long) from, level.begin() + (long) to, 0.0) / (double) (to - from);
        return level[i] - mean;
    };
    for (const auto& t : tracks)
    {
        // Only what the input plays clearly: within 40 dB of the loudest partial.
        std::vector<double> change;
        // Frame numbers in the track: change[n] belongs to frame heard[n].
        std::vector<size_t> heard;
        for (size_t i = 0; i < t.in.size(); ++i)
            if (t.in[i] > loudest - 40.0)
            {
                change.push_back (t.out[i] - t.in[i]);
                heard.push_back (i);
            }
        // Under 16 clear frames (200 ms) the partial is neither counted nor scored.
        if (heard.size() < (size_t) averaged)
            continue;
        ++result.count;
        // Judging against the partial's own median keeps a steady gain or cut from counting as
        // loss: with a typical change of -3 dB, a frame is lost below -13 dB.
        const double typical = median (change);
        // Warble is followed on the partials a listener follows: within 20 dB of the loudest.
        const bool prominent = median (t.in) > loudest - 20.0;
        for (size_t n = 0; n < heard.size(); ++n)
        {
            lost += change[n] < typical - 10.0 ? 1 : 0;
            ++frames;
            if (! prominent)
                continue;
            const double w = unevenness (t.out, heard[n]), wi = unevenness (t.in, heard[n]);
            warble += w * w;
            inputWarble += wi * wi;
            ++warbleFrames;
        }
    }
    // Frames of all partials are pooled, so longer partials weigh more.
    result.lostPercent = frames > 0 ? 100.0 * (double) lost / (double) frames : 0.0;
    result.warbleDb = warbleFrames > 0 ? std::sqrt (warble / (double) warbleFrames) : 0.0;
    result.inputWarbleDb = warbleFrames > 0 ? std::sqrt (inputWarble / (double) warbleFrames) : 0.0;
    return result;
}

namespace
{
// YIN's aperiodicity of the stretch of `window` samples from `first`: the lowest cumulative-mean
// normalised difference over lags [shortest, longest]. Near 0 for a clearly periodic sound.
class Yin
{
public:
    // The size is a power of two that holds the window plus the longest lag with room to spare, so
    // the circular correlation can't wrap into the lags that are read. Lengths of 685 need 2055
    // and get 4096.
    Yin (int windowLength, int longestLag)
        : window (windowLength), longest (longestLag), size (fftSizeFor (2 * window + longestLag)), scratch (size), fft (size, scratch),
          frameSpectrum ((size_t) size / 2 + 1)
    {
    }

    // `squares` holds the running sum of x's squares: squares[n] is the sum over [0, n).
    double aperiodicity (const Signal& x, const std::vector<double>& squares, size_t first, int shortest)
    {
        float* time = fft.timeData();
        std::fill (time, time + size, 0.0f);
        for (int i = 0; i < window && first + (size_t) i < x.size(); ++i)
            time[i] = x[first + (size_t) i];
        fft.forward();
        // The second transform overwrites the bins, so the frame's spectrum has to be copied out
        // first.
        std::copy (fft.bins(), fft.bins() + fft.numBins(), frameSpectrum.begin());
        std::fill (time, time + size, 0.0f);
        for (int i = 0; i < window + longest && first + (size_t) i < x.size(); ++i)
            time[i] = x[first + (size_t) i];
        fft.forward();
        // Conjugate times spectrum, transformed back, is the correlation of the frame with the
        // longer stretch: time[lag] holds the sum of x[first + i] * x[first + i + lag], scaled by
        // `size`.
        for (int k = 0; k < fft.numBins(); ++k)
            fft.bins()[k] = std::conj (frameSpectrum[(size_t) k]) * fft.bins()[k];
        fft.inverse();
        // Clamped to the signal's end, which counts samples past it as zeros, just as the padded
        // transforms do.
        const auto power = [&] (size_t from) {
            const size_t last = std::min (from + (size_t) window, squares.size() - 1);
            return squares[last] - squares[std::min (from, last)];
        };
        const double own = power (first);
        // `lowest` starts at 1, so a silent frame, whose running sum stays 0, reads as not
        // periodic.
        double running = 0.0, lowest = 1.0;
        for (int lag = 1; lag <= longest; ++lag)
        {
            // The squared difference expanded: both energies less twice the correlation, with the
            // transform's scale divided out.
            const double d = own + power (first + (size_t) lag) - 2.0 * time[lag] / size;
            // Lags below `shortest` must be summed too, as the mean runs from lag 1. Differences
            // of 4, 4 and 1 give 1 * 3 / 9 = 0.33 at lag 3.
            running += d;
            if (lag >= shortest && running > 0.0)
                lowest = std::min (lowest, d * lag / running);
        }
        return lowest;
    }

private:
    static int fftSizeFor (int samples)
    {
        int n = 1;
        while (n < samples)
            n *= 2;
        return n;
    }

    // Members are initialised in this order: `size` needs the two lengths, `scratch` needs `size`,
    // and `fft` needs both.
    int window, longest, size;
    FftScratch scratch;
    FftPlan fft;
    std::vector<std::complex<float>> frameSpectrum;
};

// One entry longer than x, with a leading 0, so any range is a single subtraction: 1, 2, 3 gives
// 0, 1, 5, 14.
std::vector<double> runningSquares (const Signal& x)
{
    std::vector<double> sums (x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        sums[i + 1] = sums[i] + (double) x[i] * x[i];
    return sums;
}
} // namespace

double voicedKeptPercent (const Signal& in, const Signal& out, double factor, double sampleRate)
{
    constexpr double lowestVoice = 70.0, highestVoice = 500.0;
    // The longest period to look for also serves as the window length. At 48 kHz and factor 2
    // these are 685 and 342 samples.
    const int inLongest = (int) (sampleRate / lowestVoice), outLongest = (int) (sampleRate / (lowestVoice * factor));
    Yin inYin (inLongest, inLongest), outYin (outLongest, outLongest);
    const auto inSquares = runningSquares (in), outSquares = runningSquares (out);
    const auto hop = (size_t) (0.01 * sampleRate);
    double loudest = 0.0;
    for (size_t t = 0; t + (size_t) inLongest < in.size(); t += hop)
        loudest = std::max (loudest, energy (in, t, t + (size_t) inLongest));
    int voiced = 0, kept = 0;
    // A Yin frame reads its window plus the longest lag, twice the longest period, and the larger
    // of the two signals' needs sets the limit.
    for (size_t t = 0; t + 2 * (size_t) std::max (inLongest, outLongest) < in.size(); t += hop)
    {
        // The cheap energy gate, 30 dB under the loudest frame, comes first and spares quiet
        // frames the transforms.
        if (energy (in, t, t + (size_t) inLongest) < 1.0e-3 * loudest
            || inYin.aperiodicity (in, inSquares, t, (int) (sampleRate / highestVoice)) >= 0.1)
            continue;
        ++voiced;
        // The output's frame centred where the input's is.
        const size_t centre = t + (size_t) inLongest / 2, half = (size_t) outLongest / 2;
        // The comparison has to precede the subtraction, which is unsigned and would wrap.
        if (centre >= half && outYin.aperiodicity (out, outSquares, centre - half, (int) (sampleRate / (highestVoice * factor))) < 0.2)
            ++kept;
    }
    return voiced > 0 ? 100.0 * kept / voiced : 0.0;
}

double lowBandBalanceDb (const Signal& in, const Signal& out, double factor, double sampleRate)
{
    // At 48 kHz the bins lie 2.93 Hz apart, so 110-180 Hz spans 24 of them.
    constexpr int size = 16384;
    FftScratch scratch (size);
    FftPlan fft (size, scratch);
    const auto spectrum = [&] (const Signal& x) {
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        // Frames overlap by half, and a tail shorter than a frame is not read. The powers are
        // summed without scaling, since bandShare divides it out.
        for (size_t start = 0; start + size <= x.size(); start += size / 2)
        {
            for (int i = 0; i < size; ++i)
                fft.timeData()[i] = (float) (x[start + (size_t) i] * (0.5 - 0.5 * std::cos (2.0 * pi * i / size)));
            fft.forward();
            for (int k = 0; k < fft.numBins(); ++k)
                power[(size_t) k] += std::norm (fft.bins()[k]);
        }
        return power;
    };
    const auto bandShare = [&] (const std::vector<double>& power, double low, double high, double bottom, double top) {
        // The tiny start value gives a silent signal a share of 0 instead of 0 / 0.
        double band = 0.0, all = 1.0e-30;
        for (size_t k = 0; k < power.size(); ++k)
        {
            const double hz = (double) k * sampleRate / size;
            band += hz >= low && hz < high ? power[k] : 0.0;
            all += hz >= bottom && hz < top ? power[k] : 0.0;
        }
        return band / all;
    };
    // Each input range maps onto the output's when multiplied by the factor. Factor 2 sets 55-90
    // Hz within 20-10000 Hz against 110-180 Hz within 40-20000 Hz.
    const double top = 20000.0 / std::max (1.0, factor);
    return decibels (bandShare (spectrum (out), 110.0, 180.0, 20.0 * factor, top * factor)
                     / bandShare (spectrum (in), 110.0 / factor, 180.0 / factor, 20.0, top));
}
} // namespace measures
