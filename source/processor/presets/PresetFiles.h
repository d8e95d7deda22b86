#pragma once

#include "Preset.h"

#include <optional>
#include <vector>

// User presets on disk: `<folder>/<Category>/<Name>.mirvanepreset`, each an XML document
// `<MirvanePreset name="..." category="..." version="1">` around the state's `<Mirvane>` element.
namespace PresetFiles
{
inline constexpr const char* extension = ".mirvanepreset";

// $XDG_DATA_HOME/Mirvane/Presets, or ~/.local/share/Mirvane/Presets when the variable is unset.
juce::File userFolder();

// A file or folder name that stands for any name a user types: no path separators, no "..",
// no control characters, at most 100 characters; never empty.
juce::String safeFileName (const juce::String& name);

// Where `write` puts a preset in `folder`.
juce::File fileFor (const juce::File& folder, const Preset& preset);

// The preset a file holds, or why it cannot be read (damaged, foreign, unknown version).
std::optional<Preset> read (const juce::File& file, juce::String& whyNot);

// Writes a preset into `folder` (its category's sub-folder, made as needed) whole or not at all:
// into a temporary file first, then renamed. Refuses to replace an existing file unless told.
// Empty on success, else what went wrong. `written` receives the file.
juce::String write (const juce::File& folder, const Preset& preset, bool replace, juce::File& written);

struct Listing
{
    std::vector<Preset> presets;       // by category, then name
    juce::Array<juce::File> unreadable;  // files that look like presets but cannot be read
};

// Every preset file under `folder`, read afresh.
Listing list (const juce::File& folder);
} // namespace PresetFiles
