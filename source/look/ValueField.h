#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The field a value is typed in, opened over the control it sets. Return hands the text to
// `onCommit`, which answers with the reason it refuses it: an empty answer takes it and closes
// the field; a reason leaves the field open, the text as typed, with the reason on a line of
// its own under it (typing again hides it). Escape or a click elsewhere closes the field.
class ValueField : public juce::TextEditor
{
public:
    ValueField();

    std::function<juce::String (const juce::String& text)> onCommit;

    // Opens the field over `area` (in its parent's coordinates) with `text` selected.
    void openOver (juce::Rectangle<int> area, const juce::String& text);
    void commit();
    void close();
    // Why the last entry was refused, while the field stays open with it.
    juce::String refusal() const { return refusalLabel.isVisible() ? refusalLabel.getText() : juce::String(); }

private:
    void refuse (const juce::String& reason);

    juce::Label refusalLabel;
};
