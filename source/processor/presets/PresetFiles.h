#pragma once

#include "Preset.h"

#include <optional>
#include <vector>

// User presets on disk: `<folder>/<Category>/<Name>.mirvanepreset`, each an XML document
// `<MirvanePreset name="..." category="..." version="1">` around the state's `<Mirvane>` element.
// A user preset is its file: once read, it is saved back to the file it came from, whatever its
// name; only a new preset gets a file named after it.
namespace PresetFiles
{
inline constexpr const char* extension = ".mirvanepreset";
inline constexpr int longestName = 100;                    // characters kept of a name or a category
inline constexpr juce::int64 largestFile = 1024 * 1024;    // larger files are left out of the list

// $XDG_DATA_HOME/Mirvane/Presets, or ~/.local/share/Mirvane/Presets when the variable is unset.
juce::File userFolder();

// The file or folder name that holds `name` whole: '%', '/', '\', control characters and a
// leading '.' are written as %XX, so no two names share a file and none leaves its folder.
// Empty, with the reason, for an empty name, one over `longestName` characters, or one too long
// for a file name (255 bytes in UTF-8 with the extension).
juce::String fileNameFor (const juce::String& name, juce::String& whyNot);

// Where a new preset of that name and category is written, or why it cannot be.
std::optional<juce::File> placeFor (const juce::File& folder, const juce::String& name, const juce::String& category,
                                    juce::String& whyNot);

// The preset a file holds, or why it cannot be read (too large, damaged, foreign, unknown
// version). Names and categories are cut to `longestName` characters.
std::optional<Preset> read (const juce::File& file, juce::String& whyNot);
// The same from a file's text (the preset has no file then).
std::optional<Preset> fromText (const juce::String& text, juce::String& whyNot);

// Writes `preset` into `file` whole or not at all, replacing what is there, making its folder as
// needed. Empty on success, else what went wrong.
juce::String write (const juce::File& file, const Preset& preset);

struct Listing
{
    // A preset library is the presets folder, its category folders and the folders in those (a
    // shared library linked in as a category): nothing deeper is read, nor more than
    // maxEntriesPerFolder files and folders of one folder, nor maxEntries in all, so that a
    // link to a large folder cannot stall the menu, nor take the place of the other folders'
    // presets. A listing that reached a bound is cut short.
    static constexpr int maxDepth = 2;
    static constexpr int maxEntriesPerFolder = 2000;
    static constexpr int maxEntries = 10000;

    std::vector<Preset> presets;         // by category, then name
    juce::Array<juce::File> unreadable;  // files that look like presets but cannot be read
    bool cutShort = false;
};

// Every preset file under `folder`, read afresh (hidden files, such as a save's temporary, are
// skipped), within the listing's bounds; links are followed, but never to a folder that holds
// `folder` itself.
Listing list (const juce::File& folder);
} // namespace PresetFiles
