#pragma once

#include <cmath>

// Where a repeat sits in the stereo image, as the drawing stores it: how far it has moved from
// its own channel's side toward the other's, 0 (where it plays without a pan, so every old
// drawing plays as it did) through 0.5 (the centre) to 1 (the other side). Stored relative to
// the repeat's own side, so LINK L/R plays the right channel as the mirror of the left, as a
// linked stereo tail does, and a ping-pong tail keeps bouncing.
//
// The repeat is sent to both sides at equal power: what folds to mono never cancels, since both
// gains are positive.
struct PanGains
{
    float own = 1.0f;
    float other = 0.0f;
};

inline PanGains panGains (float away) noexcept
{
    constexpr float quarterTurn = 1.5707963267948966f;
    if (! (away > 0.0f))
        return {};
    if (away >= 1.0f)
        return { 0.0f, 1.0f };
    const float angle = quarterTurn * std::fmin (away, 1.0f);
    return { std::cos (angle), std::sin (angle) };
}

// The position a listener hears, -1 hard left to +1 hard right, of a repeat on `channel`, and back.
inline float panPosition (float away, int channel) noexcept
{
    return channel == 0 ? 2.0f * away - 1.0f : 1.0f - 2.0f * away;
}

inline float panAway (float position, int channel) noexcept
{
    const float away = channel == 0 ? 0.5f * (position + 1.0f) : 0.5f * (1.0f - position);
    return std::fmin (1.0f, std::fmax (0.0f, away));
}
