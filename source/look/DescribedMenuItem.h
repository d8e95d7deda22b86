#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A popup-menu item drawn as the look draws any item, with a line of its own (a factory
// preset's description) that shows beside the menu while the item is highlighted: to the right
// of the menu, or to its left where the window has no room there or the menu the submenu came
// from stands there. A tooltip would open over the menu and be hidden by it. The line shows for menus with a parent component (inside the
// window), which is where it is placed.
class DescribedMenuItem : public juce::PopupMenu::CustomComponent, private juce::Timer
{
public:
    DescribedMenuItem (juce::String text, const juce::String& description);
    ~DescribedMenuItem() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    const juce::String& description() const { return line; }
    // Shows or hides the line beside the menu; the item does so itself as its highlight moves.
    void showNote (bool shown);
    const juce::Component* note() const { return noteComponent.get(); }

private:
    void timerCallback() override;
    // The menu's own window: the item's ancestor whose parent is the component the menu is in.
    juce::Component* menuWindow() const;

    juce::String text, line;
    std::unique_ptr<juce::Component> noteComponent;
};
