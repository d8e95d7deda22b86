#pragma once

#include "KnobFaces.h"
#include "Palette.h"
#include "Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's look: the framework's V4 drawing with Mirvane's own knobs and toggle LEDs,
// both lit in the current mode's accent.
class MirvaneLook : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // A button's text: at most 16 px and 60 % of its height, or the height its "fontHeight"
    // property asks for.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    static constexpr const char* fontHeightProperty = "fontHeight";

    // A knob's value bubble stands above it: beside it would cover the LCD next to the delay
    // knobs. A knob whose "bubbleBeside" property is set (one under another knob's caption)
    // has it beside, so that it never hides that caption.
    static constexpr const char* bubbleBesideProperty = "bubbleBeside";
    int getSliderPopupPlacement (juce::Slider& slider) override
    {
        return slider.getProperties()[bubbleBesideProperty] ? juce::BubbleComponent::left | juce::BubbleComponent::right
                                                            : juce::BubbleComponent::above;
    }

    // A message box with its icon whole, in a circle (a triangle for a warning) beside the
    // title, where the framework's cuts a larger one off at the box's corner.
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // A tooltip stands beside the control under the mouse (right of it, or left where there is
    // no room), never over it, nor over the caption under a knob. `tooltipArea` is the window
    // the tooltips are shown in, whose coordinates the framework hands over; without one, the
    // framework's placement by the mouse.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea) override;
    juce::Component* tooltipArea = nullptr;

    juce::Colour accent = Palette::accentTape;

private:
    DejaVuTypefaces typefaces;
    KnobFaces knobFaces;
};

// The accent of a component's look, or the Tape accent when the look is not Mirvane's.
juce::Colour accentOf (const juce::Component& component);
