#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads the number a text starts with, the one way numbers from outside are read (states,
// presets, settings, typed values): leading spaces and a '+' are skipped, and what follows the
// number ("250 ms") is ignored. Only a finite number that a double holds is a number: "nan",
// "inf", an exponent past the double's range either way ("4850.e9248046875", "1e-400") and text
// without digits are none, and so is one that runs on past `maxCharacters`. It cannot overflow
// or loop, as JUCE's own readers (String::getDoubleValue, getIntValue) do on long exponents and
// long numbers.
namespace NumberText
{
constexpr int maxCharacters = 64;

std::optional<double> read (const juce::String& text);

// The number, or `fallback` where the text holds none.
inline double readOr (const juce::String& text, double fallback)
{
    return read (text).value_or (fallback);
}
} // namespace NumberText
