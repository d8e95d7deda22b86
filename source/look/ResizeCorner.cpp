/*
 * Draws the grip and turns a left-button drag into offsets from the press point, handed to the
 * owner through two callbacks.
 */
#include "ResizeCorner.h"

#include "Palette.h"

ResizeCorner::ResizeCorner()
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setRepaintsOnMouseActivity (true);
}

// Three short diagonals, brighter under the mouse.
void ResizeCorner::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (3.0f);
    g.setColour (isMouseOverOrDragging() ? Palette::text : Palette::dim);
    for (float inset : { 0.0f, 0.33f, 0.66f })
    {
        const float along = area.getWidth() * inset;
        g.drawLine (area.getX() + along, area.getBottom(), area.getRight(), area.getY() + along, 1.2f);
    }
}

void ResizeCorner::mouseDown (const juce::MouseEvent& e)
{
    // Set again on each press, so a right-button drag after a left one reports nothing.
    dragging = e.mods.isLeftButtonDown();
    if (! dragging)
        return;
    pressedAt = e.getScreenPosition();
    if (onDragStart != nullptr)
        onDragStart();
}

void ResizeCorner::mouseDrag (const juce::MouseEvent& e)
{
    // Both points are in screen coordinates, so the offset stays right while the grip moves along
    // with the corner.
    if (dragging && onDrag != nullptr)
        onDrag (e.getScreenPosition() - pressedAt);
}
