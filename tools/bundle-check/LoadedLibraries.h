#pragma once

#include <juce_core/juce_core.h>

// The full paths of the shared objects this process has loaded under the given file name
// ("libMirvane.so"), in the order the loader lists them. A check that hosts a bundle compares
// these with the bundle it meant to host: a host can quietly take another installed copy.
juce::StringArray loadedLibraries (const juce::String& fileName);

// The loaded libraries of that name that do not lie inside `bundle`; empty when all do.
juce::StringArray loadedOutside (const juce::String& fileName, const juce::File& bundle);
