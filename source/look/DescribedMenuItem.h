#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A popup-menu item drawn as the look draws any item, with a line of its own as its tooltip
// (a factory preset's description). The tooltip shows when the menu lies inside the window that
// owns the tooltip window: menus with a parent component.
class DescribedMenuItem : public juce::PopupMenu::CustomComponent, public juce::SettableTooltipClient
{
public:
    DescribedMenuItem (juce::String text, const juce::String& description);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String text;
};
