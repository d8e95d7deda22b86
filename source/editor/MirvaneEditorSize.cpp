// The window's size: the user's step times the host's scale, as one transform on the window,
// never larger than the screen it opens on.
#include "MirvaneEditor.h"

#include "UserSettings.h"
#include "WindowScale.h"
#include "look/Palette.h"

void MirvaneEditor::setScaleFactor (float newScale)
{
    // Zero, a negative value or NaN fails the test and counts as 1, so the product in applyScale()
    // stays positive.
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    applyScale();
}

// Without a display (a host probing the window headless), any size is allowed.
juce::Rectangle<int> MirvaneEditor::screenArea() const
{
    if (screen != nullptr)
        return screen();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The window's screen bounds tell which display it is on only while it is showing; before that
    // the primary display is used.
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1 << 15, 1 << 15);
}

void MirvaneEditor::applyScale()
{
    // Worked out afresh from chosenSize, so a window held at a smaller step goes back to the
    // user's pick when a later call finds room for it.
    shownSize = WindowScale::fitting (chosenSize, hostScale, layoutSize(), screenArea());
    titleButton.setTooltip ("Window size: " + WindowScale::label (shownSize) + " (click to change)");
    const float scale = hostScale * shownSize;
    // The base class is named outright: a plain call would reach this class's own override, which
    // would store the product as hostScale and come back here.
    if (getTransform() != juce::AffineTransform::scale (scale))
        AudioProcessorEditor::setScaleFactor (scale);
}

bool MirvaneEditor::pickWindowSize (float size)
{
    if (! WindowScale::isStep (size))
        return false;
    chosenSize = size;
    // A failed write does not undo the pick: the size still applies to this window, and sizeMenu()
    // shows the reason.
    settingsProblem = UserSettings::writeWindowSize (size);
    applyScale();
    return true;
}

juce::PopupMenu MirvaneEditor::sizeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    const auto area = screenArea();
    const juce::Component::SafePointer<MirvaneEditor> editor (this);
    for (float step : WindowScale::steps)
    {
        const bool fits = WindowScale::fits (step, hostScale, layoutSize(), area);
        const auto text = WindowScale::label (step) + (fits ? juce::String() : juce::String ("  (larger than this screen)"));
        // The tick follows shownSize, not chosenSize, so it marks the step really drawn when the
        // screen held the pick back.
        menu.addItem (text, fits, juce::approximatelyEqual (step, shownSize), [editor, step] {
            if (editor != nullptr)
                editor->pickWindowSize (step);
        });
    }
    if (settingsProblem.isNotEmpty())
        menu.addItem ("Settings: " + settingsProblem, false, false, [] {});
    return menu;
}

void MirvaneEditor::TitleButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (! highlighted)
        return;
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 5.0f, 1.0f);
}
