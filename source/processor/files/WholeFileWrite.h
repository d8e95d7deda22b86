#pragma once

#include <juce_core/juce_core.h>

// Writes a file whole or not at all: the bytes go into a temporary file in the target's folder
// (so the rename never crosses file systems), every write is checked, the data is synced and its
// size compared, and only then is it renamed over the target. Any failure leaves the target as it
// was and removes the temporary. A target that is a symbolic link stays one: the file it points
// to is written, its temporary in that file's folder. JUCE's own streams are not used for this:
// a short write or a failed last flush goes unreported there.
namespace WholeFileWrite
{
// Every temporary file starts with this (a hidden name that never ends in a file type of ours),
// so a folder listing can skip the ones a crash left behind.
inline constexpr const char* temporaryPrefix = ".mirvane-";

// Empty when written, else the reason in words ("the disk is full").
juce::String write (const juce::File& target, const void* data, size_t size);
juce::String write (const juce::File& target, const juce::String& text);
} // namespace WholeFileWrite
