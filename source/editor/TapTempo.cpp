/*
 * Holds up to nine tap times, oldest first, and turns their average spacing into beats per minute.
 */
#include "TapTempo.h"

#include <algorithm>

std::optional<double> TapTempo::tap (double nowMs)
{
    // Restarting on a time not later than the last keeps the mean below above zero.
    if (count > 0 && (nowMs - times[(size_t) count - 1] > restartAfterMs || nowMs <= times[(size_t) count - 1]))
        count = 0;
    if (count == (int) times.size())
    {
        std::rotate (times.begin(), times.begin() + 1, times.end());
        --count;
    }
    times[(size_t) count++] = nowMs;
    if (count < 2)
        return std::nullopt;
    // The inner intervals cancel out: taps at 0, 500 and 1000 give 1000 / 2 = 500 ms, so 120 BPM.
    const double meanMs = (times[(size_t) count - 1] - times[0]) / (count - 1);
    return 60000.0 / meanMs;
}
