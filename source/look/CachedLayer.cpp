/*
 * Paints a view's layer into an RGB picture when none fits, then copies that picture on each draw.
 */
#include "CachedLayer.h"

#include "PhysicalPicture.h"

void CachedLayer::draw (juce::Graphics& g, juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (bounds.isEmpty())
        return;
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Bounds are compared whole, so moving the layer repaints it even at the same size.
    if (! image.isValid() || physical != scale || bounds != drawnBounds)
    {
        image = PhysicalPicture::make (juce::Image::RGB, bounds, physical);
        PhysicalPicture::paint (image, bounds, paintLayer);
        scale = physical;
        drawnBounds = bounds;
    }
    PhysicalPicture::draw (g, image, bounds);
}
