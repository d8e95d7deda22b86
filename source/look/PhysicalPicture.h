#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Pictures a view keeps of part of itself, made at the screen's own pixel size so that they stay
// sharp at every window size, painted and drawn back in the view's own coordinates.
namespace PhysicalPicture
{
// An empty picture of `bounds` at `physical` pixels per view unit.
inline juce::Image make (juce::Image::PixelFormat format, juce::Rectangle<int> bounds, float physical)
{
    return juce::Image (format, std::max (1, juce::roundToInt ((float) bounds.getWidth() * physical)),
                        std::max (1, juce::roundToInt ((float) bounds.getHeight() * physical)), true, juce::SoftwareImageType());
}

// Paints into a picture of `bounds` with `paint` drawing in the view's coordinates.
inline void paint (juce::Image& image, juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) bounds.getWidth(),
                                                  (float) image.getHeight() / (float) bounds.getHeight()));
    g.setOrigin (-bounds.getPosition());
    paint (g);
}

// Draws a picture of `bounds` back over them.
inline void draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> bounds)
{
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                                                (float) bounds.getHeight() / (float) image.getHeight())
                                       .translated ((float) bounds.getX(), (float) bounds.getY()));
}
} // namespace PhysicalPicture
