#pragma once

#include "engine/RepeatPan.h"

// The lanes of the repeat view: what its bars show and a stroke draws.
enum class RepeatLane
{
    level,
    pitch,
    pan,
    tone
};

// Pan and tone are drawn as a value from -1 (bottom) to +1 (top) about the middle line: a pan as
// the position heard (hard left to hard right), whatever side its repeat comes from; a tone as
// stored (dark to thin).
inline bool drawnAboutTheMiddle (RepeatLane lane)
{
    return lane != RepeatLane::level;
}

inline float shownLaneValue (RepeatLane lane, float stored, int outChannel)
{
    return lane == RepeatLane::pan ? panPosition (stored, outChannel) : stored;
}

inline float storedLaneValue (RepeatLane lane, float shown, int outChannel)
{
    if (lane == RepeatLane::pan)
        return panAway (shown, outChannel);
    return shown < -1.0f ? -1.0f : shown > 1.0f ? 1.0f : shown;
}
