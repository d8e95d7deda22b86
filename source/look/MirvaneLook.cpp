/*
 * Draws the plug-in's controls in one style: knobs, toggle buttons, alert boxes and the placing of
 * tooltips. A knob is built in layers around one centre, with its still parts copied from a cache
 * and its dots and pointer drawn anew from the slider's position. Controls can adjust their
 * drawing through component properties, which are read at paint time. Code that draws outside this
 * class gets the same accent through accentOf().
 */
#include "MirvaneLook.h"

#include "JuceCompat.h"

#include <cmath>

namespace
{
constexpr float disabledKnobOpacity = 0.35f;

// A point at angle a (clockwise from 12 o'clock) and radius r around a centre.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // The y axis points down, so the cosine is subtracted: angle 0 lies straight above the centre
    // and a quarter turn to its right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

void drawScale (juce::Graphics& g, juce::Point<float> centre, float radius, float start, float range, float opacity)
{
    constexpr int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        // The first and last ticks mark the ends of the travel, so they start further in and are
        // thicker and stronger than the nine between.
        const bool end = i == 0 || i == ticks - 1;
        const float angle = start + (float) i / (float) (ticks - 1) * range;
        g.setColour (Palette::dim.withAlpha ((end ? 1.0f : 0.7f) * opacity));
        g.drawLine ({ onCircle (centre, (end ? 0.8f : 0.86f) * radius, angle),
                      onCircle (centre, 0.98f * radius, angle) },
                    end ? 2.0f : 1.4f);
    }
}

void drawLegends (juce::Graphics& g, const juce::Slider& slider, juce::Point<float> centre, float radius,
                  float start, float end, float opacity)
{
    g.setColour (Palette::dim.withAlpha (opacity));
    g.setFont (compat::font (10.0f, juce::Font::bold));
    const auto s = onCircle (centre, 0.9f * radius, start);
    const auto e = onCircle (centre, 0.9f * radius, end);
    // The captions come from the slider's own properties; a slider with neither property gets
    // none.
    const auto& properties = slider.getProperties();

    if (properties.contains ("minText"))
        g.drawText (properties["minText"].toString(), juce::Rectangle<float> (s.x - 26.0f, s.y + 2.0f, 30.0f, 12.0f),
                    juce::Justification::centredRight, true);
    if (properties.contains ("maxText"))
        g.drawText (properties["maxText"].toString(), juce::Rectangle<float> (e.x - 4.0f, e.y + 2.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, true);
}
} // namespace

void MirvaneLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The bottom 12 units are kept for the captions. An area of 60 by 72 leaves 60 by 60, so the
    // radius is 30, the body's is 19.8 and the centre sits 6 units above the area's middle.
    const float usableHeight = (float) juce::jmax (0, height - 12);
    const float radius = juce::jmin (usableHeight, (float) width) / 2.0f;
    const float bodyRadius = 0.66f * radius;
    const juce::Point<float> centre { (float) x + (float) width / 2.0f, (float) y + usableHeight / 2.0f };
    const float range = rotaryEndAngle - rotaryStartAngle;
    const float valueAngle = rotaryStartAngle + sliderPos * range;
    // The knob's cached body takes no opacity: a disabled knob fades in its scale, captions, dots
    // and pointer only.
    const float opacity = slider.isEnabled() ? 1.0f : disabledKnobOpacity;

    drawScale (g, centre, radius, rotaryStartAngle, range, opacity);
    drawLegends (g, slider, centre, radius, rotaryStartAngle, rotaryEndAngle, opacity);
    // The cap lies inside the ring of dots, so it can be drawn with the body before them.
    knobFaces.draw (g, centre, bodyRadius);

    constexpr int dots = 21;
    for (int j = 0; j < dots; ++j)
    {
        const float step = (float) j / (float) (dots - 1);
        // The small margin keeps rounding from leaving a dot dark when the position falls right on
        // it. The dots lie a twentieth apart, so position 0.5 lights eleven of them, and position
        // 0 still lights the first.
        const bool lit = sliderPos + 0.0001f >= step;
        g.setColour (accent.withAlpha ((lit ? 0.9f : 0.16f) * opacity));
        g.fillEllipse (circle (onCircle (centre, 0.84f * bodyRadius, rotaryStartAngle + step * range), 1.3f));
    }

    // At 0.48 of the body's radius the pointer stays on the cap, which reaches 0.7, and clear of
    // the dots at 0.84.
    const auto pointer = onCircle (centre, 0.48f * bodyRadius, valueAngle);
    g.setColour (accent.withAlpha (0.25f * opacity));
    g.fillEllipse (circle (pointer, 5.0f));
    g.setColour (accent.withAlpha (opacity));
    g.fillEllipse (circle (pointer, 2.5f));
}

void MirvaneLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const float ledY = (float) h / 2.0f - 5.0f;

    juce::Colour led = accent.darker (2.5f);
    if (button.getToggleState())
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
        // The glow shares the light's centre: 16 across from 0 and 10 across from 3 both have
        // their middle at 8, and 3 units higher does the same vertically.
        g.fillEllipse (0.0f, ledY - 3.0f, 16.0f, 16.0f);
        led = accent;
    }

    g.setColour (led);
    g.fillEllipse (3.0f, ledY, 10.0f, 10.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
    g.drawEllipse (3.0f, ledY, 10.0f, 10.0f, 1.0f);

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::text : Palette::dim);
    g.setFont (compat::font (12.0f, juce::Font::bold));
    g.drawText (button.getButtonText(), juce::Rectangle<int> (20, 0, juce::jmax (0, w - 20), h),
                juce::Justification::centredLeft, true);
}

juce::Colour accentOf (const juce::Component& component)
{
    // getLookAndFeel() gives the look the component has or inherits from its parents, so the
    // accent follows whichever look its window uses. Under a look of another type the fixed accent
    // stands in, and callers need no check.
    if (auto* look = dynamic_cast<MirvaneLook*> (&component.getLookAndFeel()))
        return look->accent;
    return Palette::accentTape;
}

juce::Font MirvaneLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto asked = button.getProperties()[fontHeightProperty];
    // A property that was not set reads as void; such buttons keep the framework's font for their
    // height.
    if (! asked.isVoid())
        return compat::font ((float) asked);
    return LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

void MirvaneLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconSpace = 80;      // the text starts this far in, as the framework's does
    constexpr float iconDiameter = 44.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline is 2 wide and centred on the edge, so half of it falls outside the window. The
    // background is then filled 1 unit in and covers what lies further inside, which leaves a
    // border 1 unit wide.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int textLeft = bounds.getX();
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // Centred in the space left of the text: (80 - 44) / 2 puts it 18 units in.
        const auto icon = juce::Rectangle<float> ((float) bounds.getX() + (iconSpace - iconDiameter) / 2.0f, 20.0f, iconDiameter, iconDiameter);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path shape;
        if (warning)
            shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
        else
            shape.addEllipse (icon);
        g.setColour (warning ? juce::Colour (0x66ff2a00) : accent.withAlpha (0.35f));
        g.fillPath (warning ? shape.createPathWithRoundedCorners (4.0f) : shape);
        // Types other than warning and info get the question mark.
        const char* glyph = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        g.setColour (Palette::text);
        g.setFont (compat::font (iconDiameter * 0.6f, juce::Font::bold));
        // A triangle is widest at its foot, so the mark's box loses 8.8 units at the top and the
        // mark sits 4.4 lower than the icon's centre.
        g.drawText (glyph, icon.withTrimmedTop (warning ? iconDiameter * 0.2f : 0.0f), juce::Justification::centred, false);
        textLeft = bounds.getX() + iconSpace;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // With an icon the text loses 80 units of width; without one it starts at the left edge and
    // has the full width. The height leaves out the row of buttons.
    const juce::Rectangle<int> textBounds (textLeft, 30, bounds.getWidth() - (textLeft - bounds.getX()),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

juce::Rectangle<int> MirvaneLook::getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea)
{
    // The framework's placing supplies the tip's size, and its position serves as the fallback.
    const auto byTheMouse = LookAndFeel_V4::getTooltipBounds (tipText, position, parentArea);
    auto* under = tooltipArea != nullptr ? tooltipArea->getComponentAt (position) : nullptr;
    // Over the bare background there is no control to stand beside, so the tip stays by the mouse.
    if (under == nullptr || under == tooltipArea)
        return byTheMouse;
    constexpr int gap = 6;
    // A component's bounds are relative to its parent, which may be nested, so they are converted
    // to the tooltip area's coordinates before they are compared with parentArea.
    const auto control = tooltipArea->getLocalArea (under->getParentComponent(), under->getBounds());
    const int w = byTheMouse.getWidth(), h = byTheMouse.getHeight();
    const juce::Rectangle<int> right (control.getRight() + gap, control.getCentreY() - h / 2, w, h);
    const auto left = right.withX (control.getX() - gap - w);
    const juce::Rectangle<int> below (control.getCentreX() - w / 2, control.getBottom() + gap, w, h);
    // The first place that fits whole wins. With a parent area 400 wide, a control from 300 to 340
    // and a tip of 100, the right would end at 446, so the tip goes left, from 194 to 294. If none
    // fits, it stays by the mouse.
    for (const auto& place : std::initializer_list<juce::Rectangle<int>> { right, left, below })
        if (parentArea.contains (place))
            return place;
    return byTheMouse;
}
