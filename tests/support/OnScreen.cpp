#include "OnScreen.h"

#include <functional>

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

juce::Image renderWithMenuOpen (juce::Component& window, juce::Component& target, juce::PopupMenu menu)
{
    const auto waitFor = [] (const std::function<bool()>& done) {
        for (int waited = 0; waited < 2000 && ! done(); waited += 20)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };
    showOnScreen (window);
    window.getPeer()->grabFocus();
    waitFor ([] { return juce::Process::isForegroundProcess(); });
    const int closed = window.getNumChildComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&window));
    waitFor ([&window, closed] { return window.getNumChildComponents() > closed; });
    if (window.getNumChildComponents() <= closed)
        return {};
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);  // and drew its items
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        window.paintEntireComponent (g, false);
    }
    juce::PopupMenu::dismissAllActiveMenus();
    waitFor ([&window, closed] { return window.getNumChildComponents() <= closed; });
    return image;
}
