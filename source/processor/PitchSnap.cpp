/*
 * Decides which pitches a drawing may land on. A set is a twelve-bit mask of pitch classes, so a
 * pitch is tested the same way in each octave. The tables share the order of the set numbers, and
 * a number out of range becomes chromatic before it indexes one of them.
 */
#include "PitchSnap.h"

#include "CurvePreset.h"

#include <cstdlib>
#include <cstring>

namespace PitchSnap
{
namespace
{
// Each set's pitch classes, one bit per semitone above the dry pitch's class.
constexpr unsigned classes[setCount] = {
    0xFFFu,                                                      // every semitone
    1u << 0,                                                     // octaves
    (1u << 0) | (1u << 7),                                       // and fifths
    (1u << 0) | (1u << 4) | (1u << 7),                           // major triad
    (1u << 0) | (1u << 3) | (1u << 7),                           // minor triad
    (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 11),   // major scale
    (1u << 0) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 10),   // minor scale
};
constexpr const char* names[setCount] = { "Chromatic", "Octaves", "Octaves and fifths", "Major triad",
                                          "Minor triad", "Major scale", "Minor scale" };
constexpr const char* keys[setCount] = { "chromatic", "octaves", "fifths", "major-triad",
                                         "minor-triad", "major-scale", "minor-scale" };

int valid (int set) noexcept
{
    return set >= 0 && set < setCount ? set : chromatic;
}
} // namespace

const char* name (int set) noexcept { return names[valid (set)]; }
const char* key (int set) noexcept { return keys[valid (set)]; }

int fromKey (const char* text) noexcept
{
    // A null text matches no key and reads as chromatic. The match is exact, so "Octaves" is not
    // "octaves".
    for (int set = 0; set < setCount; ++set)
        if (text != nullptr && std::strcmp (text, keys[set]) == 0)
            return set;
    return chromatic;
}

bool contains (int set, int semitones) noexcept
{
    // `%` keeps the sign of its left side: -5 stays -5, and adding 12 makes it 7, the bit of the
    // fifth.
    const int pitchClass = ((semitones % 12) + 12) % 12;
    return (classes[valid (set)] >> pitchClass) & 1u;
}

// With octaves, 6 lies six steps from both 0 and 12; 0 is tried first and wins.
int snap (int set, int semitones) noexcept
{
    // Nearer the dry pitch first: at each distance, the candidate on the dry pitch's side.
    for (int distance = 0; distance <= maxPitchStep - minPitchStep; ++distance)
        for (const int candidate : { semitones - (semitones > 0 ? distance : -distance), semitones + (semitones > 0 ? distance : -distance) })
            if (candidate >= minPitchStep && candidate <= maxPitchStep && contains (set, candidate))
                return candidate;
    // Each set holds the dry pitch's class, so only an input more than 48 steps outside the range,
    // such as 100, ends here.
    return 0;
}

int next (int set, int semitones, int direction) noexcept
{
    // Starts one step away, so a pitch already in the set moves on: with fifths, 7 upwards gives
    // 12.
    for (int candidate = semitones + direction; candidate >= minPitchStep && candidate <= maxPitchStep; candidate += direction)
        if (contains (set, candidate))
            return candidate;
    return semitones;
}
} // namespace PitchSnap
