#pragma once

#include "PresetFiles.h"

#include <optional>

// The user's presets as the window works with them: the listing of their folder, kept until the
// folder changes, and the file operations behind Save, Save As, Rename and Delete. A user preset
// is its file: Save and Rename work on the file the preset was read from, and only Save As files
// a preset under a name of its own. Message thread only; it knows nothing of the processor.
class UserPresets
{
public:
    explicit UserPresets (juce::File presetFolder = PresetFiles::userFolder()) : folder (std::move (presetFolder)) {}

    // The presets, read again only when the folder or one of its category folders changed.
    const PresetFiles::Listing& listing();
    // Read afresh, whatever changed (the menu opens).
    const PresetFiles::Listing& reread();

    struct Outcome
    {
        std::optional<Preset> preset;  // as written, its file set; none on failure
        juce::String problem;          // what went wrong, in a sentence
    };

    // The preset already filed under this name in this category, or none.
    std::optional<Preset> existing (const juce::String& name, const juce::String& category);
    // A preset for `sound` under a new name; one of that name and category is replaced (in its
    // own file) only when told.
    Outcome saveAs (const juce::XmlElement& sound, const juce::String& name, const juce::String& category, bool replace);
    // `sound` written into the file `current` was read from.
    Outcome save (const Preset& current, const juce::XmlElement& sound);
    // The file renamed as it was saved (a sound changed since is not written with it): the new
    // file is written whole before the old one goes.
    Outcome rename (const Preset& current, const juce::String& newName);
    juce::String remove (const Preset& current);

    static juce::String categoryOrDefault (const juce::String& category);

private:
    juce::String folderStamp() const;
    Outcome writeTo (const juce::File& file, Preset preset, const juce::String& failed);

    juce::File folder;
    PresetFiles::Listing cached;
    juce::String cachedStamp;
    bool haveListing = false;
};
