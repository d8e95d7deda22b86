#pragma once

#include "processor/presets/Preset.h"

#include <optional>

// The presets mirvane-render knows: the factory bank and the user's preset files.

// Every preset, one a line, tab-separated: "factory\tcategory\tname" or
// "user\tcategory\tname\tfile" (a tab, newline or backslash inside a field written as \t, \n,
// \\). `unreadable` gets one line per user file that cannot be read.
juce::String presetListing (juce::String& unreadable);

// A preset by its file (a path to a .mirvanepreset) or by its name, looked up among the user's
// presets first, then the factory ones; or why none could be found (or, for a name two user
// presets share, which files hold it).
std::optional<Preset> findPreset (const juce::String& nameOrFile, juce::String& whyNot);
