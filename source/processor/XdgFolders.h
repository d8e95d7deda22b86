#pragma once

#include <juce_core/juce_core.h>

// The folder an XDG base-directory variable names ("XDG_DATA_HOME", "XDG_CONFIG_HOME"), or
// `fallback` under the user's home when it is unset or not an absolute path, as the XDG rules say.
inline juce::File xdgFolder (const char* variable, const char* fallback)
{
    const auto named = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();
    if (named.isNotEmpty() && juce::File::isAbsolutePath (named))
        return juce::File (named);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallback);
}
