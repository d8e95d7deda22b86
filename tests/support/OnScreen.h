#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component in a window of its own on the (virtual) display, as a host shows the
// plug-in's window: views do their live work only while they are really showing.
void showOnScreen (juce::Component& component);

// Lets windows of any kind be made on the virtual display, which has no window manager: the atoms
// JUCE sets that do not exist there are ignored rather than ending the process. showOnScreen
// does this first; a test making a window of its own calls it before.
void allowWindowsOnTheVirtualDisplay();
