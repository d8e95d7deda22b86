#pragma once

// What a listener hears go wrong when real music is transposed, measured on an output against
// the input it was made from (both aligned, one sample out per sample in), with the
// transpose factor that was asked for.
#include "RealMaterial.h"

#include <vector>

namespace measures
{
using Signal = std::vector<float>;

// The output's peak over the input's, in dB: a burst shows here.
double peakGainDb (const Signal& in, const Signal& out);

// What of the input a shift by `factor` can keep: below 20 kHz / factor when shifting up (the
// rest lands above hearing, and the shifter leaves it out), the whole input otherwise. A
// linear-phase low-pass, aligned with the input. Level and attacks are measured against it.
Signal keptBand (const Signal& in, double factor, double sampleRate);

// The output's energy over the input's, in dB.
double levelDb (const Signal& in, const Signal& out);

// At each of the input's onsets, the share of the first 60 ms that falls in the first 10 ms, in
// dB, averaged over the onsets; what the output gives at the same onsets less what the input
// gives. A smeared attack comes out negative.
double attackShareChangeDb (const Signal& in, const Signal& out, double sampleRate);

// Partials of the notes played, followed in 100 ms frames 12.5 ms apart (longer frames when
// shifting down, so that the shifted partials stay apart): each partial's level in the output,
// at its frequency times the factor, against its level in the input at its own frequency.
struct Partials
{
    double lostPercent = 0.0;  // partial-frames more than 10 dB under the partial's median
    double warbleDb = 0.0;     // RMS of each prominent partial's output level after a 200 ms average is removed
    double inputWarbleDb = 0.0;
    int count = 0;             // partials followed
};
Partials followPartials (const Signal& in, const Signal& out, const std::vector<material::Note>& notes, double factor,
                         double sampleRate);

// Speech frames that the input voices clearly (YIN aperiodicity under 0.1) and the output still
// voices (under 0.2), in per cent.
double voicedKeptPercent (const Signal& in, const Signal& out, double factor, double sampleRate);

// How much of the output's energy lies in 110-180 Hz against how much of the input's lies in
// the band that maps there (110-180 Hz over the factor), each against its whole audible band,
// in dB: a thin low end comes out negative.
double lowBandBalanceDb (const Signal& in, const Signal& out, double factor, double sampleRate);
} // namespace measures
