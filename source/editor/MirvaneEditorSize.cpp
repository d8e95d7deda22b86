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

// A plug-in's window belongs to its host (the wrappers hold the editor in a child window of the
// host's); only the Standalone's, or a window a test makes, is the editor's own to fit and move.
bool MirvaneEditor::ownsItsWindow() const
{
    return processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone
        || processorRef.wrapperType == juce::AudioProcessor::wrapperType_Undefined;
}

// What the window around the editor adds, where the editor is not the window itself (the
// Standalone's title bar, its options bar and its frame); nothing inside a host's window.
juce::Point<int> MirvaneEditor::windowChrome() const
{
    const auto* top = getTopLevelComponent();
    if (top == this || ! ownsItsWindow())
        return {};
    const auto editorArea = top->getLocalArea (this, getLocalBounds());
    juce::Point<int> chrome { top->getWidth() - editorArea.getWidth(), top->getHeight() - editorArea.getHeight() };
    if (const auto* peer = top->getPeer())
    {
        const auto frame = peer->getFrameSize();
        chrome += { frame.getLeftAndRight(), frame.getTopAndBottom() };
    }
    return chrome;
}

// A standalone window that hangs off its screen (placed there, or grown past it) is moved back
// inside it, title bar first; a host places its own windows.
void MirvaneEditor::keepWindowOnScreen()
{
    auto* top = getTopLevelComponent();
    if (top == this || ! top->isOnDesktop() || ! ownsItsWindow())
        return;
    // Placed in a window since the size was chosen: the window's own parts count too.
    if (windowChrome() != appliedChrome)
        applyScale();
    const auto* peer = top->getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSize() : juce::BorderSize<int>();
    const auto window = frame.addedTo (top->getScreenBounds());
    if (window == lastWindowArea)
        return;
    const auto area = screenArea();
    auto inside = window.constrainedWithin (area);
    inside.setY (juce::jmax (area.getY(), juce::jmin (inside.getY(), area.getBottom() - window.getHeight())));
    if (inside.getPosition() != window.getPosition())
        top->setTopLeftPosition (top->getPosition() + (inside.getPosition() - window.getPosition()));
    lastWindowArea = frame.addedTo (top->getScreenBounds());
}

void MirvaneEditor::applyScale()
{
    appliedChrome = windowChrome();
    shownSize = WindowScale::fitting (chosenSize, hostScale, layoutSize(), screenArea(), appliedChrome);
    titleButton.setTooltip ("Window size: " + WindowScale::label (shownSize) + " (click to change)");
    const float scale = hostScale * shownSize;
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

// The drag grows the window by the larger of its two moves: the window keeps its shape.
float MirvaneEditor::sizeForCornerDrag (float startSize, juce::Point<int> moved) const
{
    const auto drawn = layoutSize().toFloat() * (hostScale * startSize);
    const float grow = juce::jmax ((drawn.x + (float) moved.x) / drawn.x, (drawn.y + (float) moved.y) / drawn.y);
    const float wanted = startSize * grow;
    const auto area = screenArea();
    float nearest = shownSize;
    for (float step : WindowScale::steps)
        if (WindowScale::fits (step, hostScale, layoutSize(), area, windowChrome())
            && std::abs (step - wanted) < std::abs (nearest - wanted))
            nearest = step;
    return nearest;
}

juce::PopupMenu MirvaneEditor::sizeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    const auto area = screenArea();
    const juce::Component::SafePointer<MirvaneEditor> editor (this);
    for (float step : WindowScale::steps)
    {
        const bool fits = WindowScale::fits (step, hostScale, layoutSize(), area, windowChrome());
        const auto text = WindowScale::label (step) + (fits ? juce::String() : juce::String ("  (larger than this screen)"));
        menu.addItem (text, fits, juce::approximatelyEqual (step, shownSize), [editor, step] {
            if (editor != nullptr)
                editor->pickWindowSize (step);
        });
    }
    if (settingsProblem.isNotEmpty())
        menu.addItem ("Settings: " + settingsProblem, false, false, [] {});
    return menu;
}

// The title's last few pixels hold a small arrow, as a menu button's do: the title opens one.
void MirvaneEditor::TitleButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto area = getLocalBounds().toFloat();
    const juce::Point<float> tip { area.getRight() - 9.0f, area.getCentreY() + 4.0f };
    juce::Path arrow;
    arrow.addTriangle (tip.x - 4.0f, tip.y - 4.5f, tip.x + 4.0f, tip.y - 4.5f, tip.x, tip.y);
    g.setColour (highlighted ? Palette::text : Palette::dim);
    g.fillPath (arrow);
    if (! highlighted)
        return;
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
}
