#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The grip in a window's bottom-right corner. Dragging it with the left button reports how far
// the mouse has moved on the screen since the press; what size that makes is the window's
// business, so the grip never resizes anything itself.
class ResizeCorner : public juce::Component, public juce::SettableTooltipClient
{
public:
    ResizeCorner();

    std::function<void()> onDragStart;
    std::function<void (juce::Point<int> movedOnScreen)> onDrag;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    juce::Point<int> pressedAt;
    bool dragging = false;
};
