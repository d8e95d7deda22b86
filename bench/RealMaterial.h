#pragma once

// Real recordings for the shifter's benches, made at bench time from Debian's packages: a piano
// progression ending on a held chord (C2 G2 C3 E3) and a nylon-guitar arpeggio, played by
// fluidsynth from the FluidR3 GM soundfont; a General MIDI drum kit; and espeak-ng speech,
// resampled by sox. Each is mono at the bench's rate, its peak at -6 dBFS, and comes with the
// notes it plays where it plays notes (the partials the bench follows).
#include <string>
#include <vector>

namespace material
{
struct Note
{
    double start, end;  // seconds; end is when the key is let go
    int key;            // MIDI key: 60 is middle C
};

struct Recording
{
    std::string name;
    std::vector<float> samples;
    std::vector<Note> notes;  // empty for speech and drums
    bool speech = false;
};

// Makes (or reuses, when already made in `folder`) every recording at `sampleRate`. Returns
// none, with the reason printed, when a program it needs is missing.
std::vector<Recording> makeRecordings (const std::string& folder, double sampleRate);
} // namespace material
