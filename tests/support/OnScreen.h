#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component in a window of its own on the (virtual) display, as a host shows the
// plug-in's window: views do their live work only while they are really showing.
void showOnScreen (juce::Component& component);
