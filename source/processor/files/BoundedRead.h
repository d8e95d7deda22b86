#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a file from outside (a preset, the settings, a state given on the command line) only
// when it is a regular file (a symbolic link to one is fine) of at most `maxBytes`: a FIFO, a
// device or a huge file is refused at once, with the reason in `whyNot`, and never blocks.
std::optional<juce::MemoryBlock> readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot);

// The same, for text in UTF-8.
std::optional<juce::String> readBoundedText (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot);

// "1 MB", "64 KB": how a limit reads in a message.
juce::String describeBytes (juce::int64 bytes);
