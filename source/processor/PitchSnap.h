#pragma once

// The sets of pitches a stroke on the PITCH page snaps to, counted from the dry pitch in
// semitones: every semitone, octaves, octaves and fifths, the major and minor triads and
// scales. A set is its pitch classes: a fifth above, a fourth below and an octave and a fifth
// above are all "fifths". Kept with the drawing; 0, every semitone, where a state names none.
namespace PitchSnap
{
enum Set
{
    chromatic,
    octaves,
    octavesAndFifths,
    majorTriad,
    minorTriad,
    majorScale,
    minorScale,
    setCount
};

// "Chromatic", "Octaves", ... as the window names them.
const char* name (int set) noexcept;
// "chromatic", "octaves", ... as a saved state names them; `fromKey` answers chromatic for any
// other text.
const char* key (int set) noexcept;
int fromKey (const char* text) noexcept;

bool contains (int set, int semitones) noexcept;
// The pitch of the set nearest `semitones` (between two, the one nearer the dry pitch), within
// -24 to +24.
int snap (int set, int semitones) noexcept;
// The next pitch of the set above (`direction` 1) or below (-1) `semitones`, or `semitones`
// where there is none within -24 to +24.
int next (int set, int semitones, int direction) noexcept;
} // namespace PitchSnap
