#include "CachedLayer.h"

void CachedLayer::draw (juce::Graphics& g, juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (bounds.isEmpty())
        return;
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! image.isValid() || physical != scale || bounds != drawnBounds)
    {
        image = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) bounds.getWidth() * physical)),
                             std::max (1, juce::roundToInt ((float) bounds.getHeight() * physical)), true, juce::SoftwareImageType());
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) bounds.getWidth(),
                                                          (float) image.getHeight() / (float) bounds.getHeight()));
        layer.setOrigin (-bounds.getPosition());
        paintLayer (layer);
        scale = physical;
        drawnBounds = bounds;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                                                (float) bounds.getHeight() / (float) image.getHeight())
                                       .translated ((float) bounds.getX(), (float) bounds.getY()));
}
