#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// A note that starts while others still ring barely moves a frame's energy, so it is found in
// two steps: a frame whose spectrum holds a good share of new energy says a sound may have
// started; a linear predictor fitted to the ringing before it says where.

// The share of a frame's power in bins whose power grew by more than a third since the
// previous frame's analysis (`previous`), counting only the growth; read from every fourth bin.
double newEnergyShare (const std::complex<float>* bins, const std::vector<std::complex<float>>& previous, int used) noexcept;

// Holds back the new sound from a frame made before it starts: bins whose power more than
// doubled since the previous frame's analysis keep that frame's magnitude.
void holdBackNewEnergy (std::complex<float>* bins, const std::vector<std::complex<float>>& previous, int used) noexcept;

// Where a sound starts among the samples from `first` of a ring of floats (`mask` is its
// size minus one), read every `step` samples (about the rate the sound had before it was
// slowed down: a predictor is ill conditioned on a signal with nothing in its upper octaves). A predictor is fitted to the stretch
// [fitFrom, searchFrom), and the sound starts at the first sample in [searchFrom, searchTo)
// where its error over `window` steps jumps well above what it was at the end of the fit and
// just before. Returns the position from `first`, or -1. `samples` and `errors` each hold
// searchTo - fitFrom + window floats.
int firstUnpredicted (const float* ring, std::int64_t mask, std::int64_t first, int fitFrom, int searchFrom, int searchTo,
                      int step, int window, float* samples, float* errors) noexcept;
