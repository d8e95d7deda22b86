// Where keys go: to the control that was clicked or tabbed to, else to the window (undo, redo,
// Tab into the controls); the keys neither uses are left to the host (a DAW's Space plays).
#include "MirvaneEditor.h"

namespace
{
// Whether `clicked` is, or lies inside, the component that now holds the keys.
bool keepsTheKeys (const juce::Component* focused, const juce::Component* clicked)
{
    return focused != nullptr && clicked != nullptr && (focused == clicked || focused->isParentOf (clicked));
}
} // namespace

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo; Tab and Shift+Tab walk the controls, from the
// window into them too.
bool MirvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // With nothing to undo or redo the key is the host's (its own undo, say).
    auto& history = processorRef.history;
    if (key == juce::KeyPress ('z', ctrl, 0) && history.canUndo())
    {
        history.undo();
        return true;
    }
    const bool redoKey = key == juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0) || key == juce::KeyPress ('y', ctrl, 0);
    if (redoKey && history.canRedo())
    {
        history.redo();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().isAnyModifierKeyDown())
        return moveFocus (true);
    if (key.getKeyCode() == juce::KeyPress::tabKey && key.getModifiers() == juce::ModifierKeys::shiftModifier)
        return moveFocus (false);
    return false;
}

// The controls in the window's tab order, wrapping around at either end. JUCE would move the
// focus from the window itself to its siblings, which are the host's (or the Standalone's
// options button), not to the controls inside it.
bool MirvaneEditor::moveFocus (bool forwards)
{
    const auto traverser = createKeyboardFocusTraverser();
    auto order = traverser->getAllComponents (this);
    if (order.empty())
        return false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto at = std::find (order.begin(), order.end(), focused);
    juce::Component* next = nullptr;
    if (at == order.end())
        next = forwards ? order.front() : order.back();
    else if (forwards)
        next = std::next (at) == order.end() ? order.front() : *std::next (at);
    else
        next = at == order.begin() ? order.back() : *std::prev (at);
    next->grabKeyboardFocus();
    return true;
}

// A click on a control that takes the keys (a knob, a switch, the value field it opened) leaves
// them with it; a click anywhere else gives them to the window, as a DAW's plug-in window
// expects. This runs after the clicked control's own mouseDown.
void MirvaneEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != this && isParentOf (focused) && (keepsTheKeys (focused, e.originalComponent) || focused == &knobs.valueField))
        return;
    if (! hasKeyboardFocus (false))
        grabKeyboardFocus();
}
