#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component in a window of its own on the (virtual) display, as a host shows the
// plug-in's window: views do their live work only while they are really showing.
void showOnScreen (juce::Component& component);

// Lets windows of any kind be made on the virtual display, which has no window manager: the atoms
// JUCE sets that do not exist there are ignored rather than ending the process. showOnScreen
// does this first; a test making a window of its own calls it before.
void allowWindowsOnTheVirtualDisplay();

// The window with `menu` open at `target`, as drawn: shows the window and gives it the display's
// focus first (a menu closes at once while no window of the process has it), waits for the menu
// to open and draw (slow builds, the sanitizers, take longer), then closes it again. An invalid
// image if the menu never opened.
juce::Image renderWithMenuOpen (juce::Component& window, juce::Component& target, juce::PopupMenu menu);
