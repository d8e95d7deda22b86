/*
 * Reorders or changes the values drawn for one chain and returns the result. It works on its own
 * copy of the list, while the random source is the caller's and advances only when humanising.
 */
#include "ShapeTools.h"

#include <algorithm>
#include <cmath>

namespace ShapeTools
{
namespace
{
constexpr float humaniseDb = 1.5f;
constexpr float humanisedShare = 1.0f / 3.0f;
constexpr float humaniseAboutTheMiddle = 0.08f;

float humanised (float v, Values kind, juce::Random& random)
{
    switch (kind)
    {
        case Values::pitches:
            return v + (random.nextFloat() < humanisedShare ? (random.nextBool() ? 1.0f : -1.0f) : 0.0f);
        case Values::aboutTheMiddle:
            return std::clamp (v + (2.0f * random.nextFloat() - 1.0f) * humaniseAboutTheMiddle, -1.0f, 1.0f);
        case Values::levels:
        default:
            // The random gain runs from about 0.84 to 1.19, capped at full level; a silent repeat
            // stays silent.
            return v > 0.0f ? std::min (1.0f, v * std::pow (10.0f, (2.0f * random.nextFloat() - 1.0f) * humaniseDb / 20.0f)) : v;
    }
}
} // namespace

const char* name (int tool) noexcept
{
    // Indexed by Tool, so the order must match the enum.
    static const char* const names[toolCount] = { "Reverse", "Shift earlier", "Shift later", "Mirror", "Humanise" };
    return tool >= 0 && tool < toolCount ? names[tool] : "";
}

std::vector<float> applied (int tool, std::vector<float> values, Values kind, juce::Random& random)
{
    // Both shifts read a second value, so a shorter list goes back unchanged; mirror and humanise
    // work value by value.
    if (values.size() < 2 && tool != mirror && tool != humanise)
        return values;
    switch (tool)
    {
        case reverse:
            std::reverse (values.begin(), values.end());
            break;
        case earlier:
            std::rotate (values.begin(), values.begin() + 1, values.end());
            // The rotation left the old first value at the end; the old last one, now second from
            // last, replaces it: 1 2 3 turns to 2 3 1, then 2 3 3.
            values.back() = values[values.size() - 2];
            break;
        case later:
            std::rotate (values.rbegin(), values.rbegin() + 1, values.rend());
            values.front() = values[1];
            break;
        case mirror:
            if (kind != Values::levels)
                for (auto& v : values)
                    v = -v;
            break;
        case humanise:
            for (auto& v : values)
                v = humanised (v, kind, random);
            break;
        default:
            break;
    }
    return values;
}
} // namespace ShapeTools
