#pragma once

#include <juce_core/juce_core.h>

// This user's settings, shared by every instance and the Standalone app: a JUCE properties
// file in XML, `$XDG_CONFIG_HOME/Mirvane/Mirvane.settings` (~/.config/Mirvane when unset).
// A missing or damaged file never stops a window opening: it opens as it would without one,
// says why, and the file is left alone until the user picks something. Only a small regular file
// is read (not a FIFO, a device or anything over 64 KB), and a pick is written whole or not at all.
namespace UserSettings
{
juce::File file();

struct WindowSize
{
    float step = 1.0f;
    juce::String problem;  // why the file's value was not used, when it was there but unusable
};

// The window size the user picked ("uiScale", 0.75 ... 2.0), or 100 %.
WindowSize readWindowSize();
// Keeps a pick; empty when written, else why not.
juce::String writeWindowSize (float step);
} // namespace UserSettings
