/*
 * Runs one typed entry from opening to closing. openOver shows the field with its text selected,
 * Return goes through commit to the owner's callback, and the answer leads either to close or to
 * refuse. The reason line is a sibling of the field, placed in the same parent, so it has to be
 * hidden separately whenever the field opens, closes or is typed in.
 */
#include "ValueField.h"

#include "JuceCompat.h"
#include "Palette.h"

namespace
{
constexpr float refusalFontHeight = 11.0f;
constexpr int refusalHeight = 20, refusalPadding = 16, refusalGap = 4;
} // namespace

ValueField::ValueField()
{
    setJustification (juce::Justification::centred);
    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { close(); };
    onFocusLost = [this] { close(); };
    onTextChange = [this] { refusalLabel.setVisible (false); };
    refusalLabel.setFont (compat::font (refusalFontHeight));
    refusalLabel.setJustificationType (juce::Justification::centred);
    refusalLabel.setColour (juce::Label::backgroundColourId, Palette::panel);
    refusalLabel.setColour (juce::Label::outlineColourId, Palette::outline);
    refusalLabel.setColour (juce::Label::textColourId, Palette::text);
    refusalLabel.setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void ValueField::openOver (juce::Rectangle<int> area, const juce::String& text)
{
    refusalLabel.setVisible (false);
    setText (text, false);
    setBounds (area);
    setVisible (true);
    toFront (true);
    // Keyboard focus can only go to a component that is on screen.
    if (isShowing())
        grabKeyboardFocus();
    selectAll();
}

void ValueField::close()
{
    setVisible (false);
    refusalLabel.setVisible (false);
}

void ValueField::commit()
{
    // A field already closed has nothing to hand over. Without a callback the text counts as
    // accepted and the field just closes.
    if (! isVisible())
        return;
    const auto reason = onCommit != nullptr ? onCommit (getText()) : juce::String();
    if (reason.isEmpty())
        close();
    else
        refuse (reason);
}

// The reason shows under the field, inside the field's parent.
void ValueField::refuse (const juce::String& reason)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (refusalLabel.getParentComponent() != parent)
        parent->addChildComponent (refusalLabel);
    const int width = juce::roundToInt (compat::textWidth (refusalLabel.getFont(), reason)) + refusalPadding;
    const auto field = getBounds();
    // Centred under the field: a 100 px reason gives a width of 116, so under a field centred at
    // 200 it starts at 142. Near an edge it is then shifted to stay inside the parent.
    const auto area = juce::Rectangle<int> (field.getCentreX() - width / 2, field.getBottom() + refusalGap, width, refusalHeight);
    refusalLabel.setText (reason, juce::dontSendNotification);
    refusalLabel.setBounds (area.constrainedWithin (parent->getLocalBounds()));
    refusalLabel.setVisible (true);
    refusalLabel.toFront (false);
}
