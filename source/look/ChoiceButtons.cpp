/*
 * Makes one button per label and ties them all to the parameter through one attachment. A click
 * sends out the button's index, and the attachment's callback turns the value that comes back into
 * toggle states. The buttons share the component's length along the chosen direction.
 */
#include "ChoiceButtons.h"

#include "Lamp.h"
#include "LeftClickOnly.h"

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& labels, bool isVertical)
    : attachment (parameter,
                  [this] (float value)
                  {
                      // Lit without a notification, so showing a value does not count as a new
                      // choice and go back to the parameter.
                      for (int i = 0; i < buttons.size(); ++i)
                          buttons[i]->setToggleState (i == (int) value, juce::dontSendNotification);
                  },
                  nullptr),
      vertical (isVertical)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        juce::Button* button = vertical ? static_cast<juce::Button*> (new Lamp (labels[i]))
                                        : static_cast<juce::Button*> (new LeftClickOnly<juce::TextButton> (labels[i]));
        buttons.add (button);
        button->onClick = [this, i] { attachment.setValueAsCompleteGesture ((float) i); };
        // Of three buttons the first is joined on its right, the middle one on both sides and the
        // last on its left.
        if (! vertical)
            button->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                       | (i < labels.size() - 1 ? juce::Button::ConnectedOnRight : 0));
        addAndMakeVisible (button);
    }

    // Only after the loop: the callback walks the buttons, so an earlier update would light none.
    attachment.sendInitialUpdate();
}

void ChoiceButtons::setTooltips (const juce::StringArray& lines)
{
    for (int i = 0; i < buttons.size() && i < lines.size(); ++i)
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (buttons[i]))
            tip->setTooltip (lines[i]);
}

void ChoiceButtons::resized()
{
    const int n = buttons.size();
    auto area = getLocalBounds();
    const int each = (vertical ? area.getHeight() : area.getWidth()) / juce::jmax (1, n);

    for (int i = 0; i < n; ++i)
    {
        // The last button takes what the division left over: 100 pixels among three gives 33, 33
        // and 34.
        if (i == n - 1)
            buttons[i]->setBounds (area);
        else
            buttons[i]->setBounds (vertical ? area.removeFromTop (each) : area.removeFromLeft (each));
    }
}
