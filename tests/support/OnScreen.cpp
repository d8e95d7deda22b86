#include "OnScreen.h"

#include <X11/Xlib.h>

namespace
{
// The virtual display has no window manager, so some of the atoms JUCE sets on a new window do
// not exist, and Xlib's default handler would end the process over them.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void allowWindowsOnTheVirtualDisplay()
{
    XSetErrorHandler (ignoreXError);
}

void showOnScreen (juce::Component& component)
{
    allowWindowsOnTheVirtualDisplay();
    component.setVisible (true);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
}
