#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace NumberText
{
std::optional<double> read (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const char* start = trimmed.toRawUTF8();
    const auto whole = (int) std::strlen (start);
    const char* end = start + std::min (whole, maxCharacters);
    if (start != end && *start == '+')
        ++start;
    double value = 0.0;
    const auto [stop, error] = std::from_chars (start, end, value, std::chars_format::general);
    // A number that runs on past what is read would be read short, as another number.
    const bool cut = stop == end && whole > maxCharacters;
    if (error != std::errc() || stop == start || cut || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace NumberText
