#include "Pictures.h"
#include "ProcessorHarness.h"
#include "look/ChoiceButtons.h"
#include "look/JuceCompat.h"
#include "look/Lamp.h"
#include "look/Lcd.h"
#include "look/MirvaneLook.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float knobStart = 1.2f * pi;
constexpr float knobEnd = 2.8f * pi;

juce::Image drawKnob (MirvaneLook& look, juce::Slider& slider, float position, int scale = 1)
{
    juce::Image image (juce::Image::ARGB, 96 * scale, 92 * scale, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (Palette::background);
    look.drawRotarySlider (g, 0, 0, 96, 92, position, knobStart, knobEnd, slider);
    return image;
}

// Red of the value dot j of a 96 x 92 knob: its centre sits on 0.84 of the body radius.
int dotRed (const juce::Image& image, int j)
{
    const float bodyRadius = 0.66f * 40.0f;
    const float angle = knobStart + (float) j / 20.0f * (knobEnd - knobStart);
    return image.getPixelAt ((int) (48.0f + 0.84f * bodyRadius * std::sin (angle)),
                             (int) (40.0f - 0.84f * bodyRadius * std::cos (angle))).getRed();
}

constexpr int litRed = 100;  // the Tape accent is 0xF2 red; the body behind the dots is below 0x40
} // namespace

TEST (Look, DefaultTypefacesAreDejaVu)
{
    MirvaneLook look;
    EXPECT_EQ (compat::font (12.0f, juce::Font::bold).getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (compat::monoFont (20.0f, juce::Font::bold).getTypefacePtr()->getName(), "DejaVu Sans Mono");
}

// The value dots light up to the knob's position: at the minimum only the first one.
TEST (Look, KnobLightsTheDotsUpToItsValue)
{
    MirvaneLook look;
    juce::Slider slider;
    slider.getProperties().set ("minText", "DRY");
    slider.getProperties().set ("maxText", "WET");

    for (const float position : { 0.0f, 0.5f, 1.0f })
    {
        const auto image = drawKnob (look, slider, position);
        savePicture (image, "knob-" + juce::String (position, 1));
        for (int j = 0; j <= 20; ++j)
            EXPECT_EQ (dotRed (image, j) > litRed, (float) j / 20.0f <= position + 0.0001f)
                << "position " << position << ", dot " << j;
    }

    // Disabled, the lit dots dim to 35 %, the body stays.
    const auto enabled = drawKnob (look, slider, 1.0f);
    slider.setEnabled (false);
    const auto disabled = drawKnob (look, slider, 1.0f);
    EXPECT_LT (dotRed (disabled, 10), dotRed (enabled, 10) - 60);
    EXPECT_EQ (disabled.getPixelAt (48, 60), enabled.getPixelAt (48, 60)) << "body below the cap";
}

// The knob's body is kept as a picture at the screen's resolution: one drawn at 100 % is not
// stretched into a window at 200 %, which draws exactly what a look that never drew at 100 % does.
TEST (Look, KnobBodyIsDrawnAtEachScreenScale)
{
    juce::Slider slider;
    MirvaneLook seenAtBoth, seenAtTwice;
    drawKnob (seenAtBoth, slider, 0.5f);
    const auto afterNormal = drawKnob (seenAtBoth, slider, 0.5f, 2);
    const auto fresh = drawKnob (seenAtTwice, slider, 0.5f, 2);
    int differing = 0;
    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            differing += afterNormal.getPixelAt (x, y) == fresh.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

TEST (Controls, ChoiceButtonsShareTheirLengthTheLastTakesTheRest)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    auto& mode = *h.processor->apvts.getParameter ("mode");
    struct Case { int width, height, count; bool vertical; std::vector<int> starts, lengths; };
    const std::vector<Case> cases {
        { 240, 28, 3, false, { 0, 80, 160 }, { 80, 80, 80 } },
        { 116, 141, 3, true, { 0, 47, 94 }, { 47, 47, 47 } },
        { 52, 66, 3, true, { 0, 22, 44 }, { 22, 22, 22 } },
        { 100, 20, 7, false, { 0, 14, 28, 42, 56, 70, 84 }, { 14, 14, 14, 14, 14, 14, 16 } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray labels;
        for (int i = 0; i < c.count; ++i)
            labels.add (juce::String (i));
        ChoiceButtons buttons (mode, labels, c.vertical);
        buttons.setSize (c.width, c.height);
        for (int i = 0; i < c.count; ++i)
        {
            const auto b = buttons.buttons[i]->getBounds();
            EXPECT_EQ (c.vertical ? b.getY() : b.getX(), c.starts[(size_t) i]) << "button " << i;
            EXPECT_EQ (c.vertical ? b.getHeight() : b.getWidth(), c.lengths[(size_t) i]) << "button " << i;
        }
    }
}

// Only the parameter lights a button: a click asks for the value, automation moves the light.
TEST (Controls, ChoiceButtonsFollowTheParameter)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    auto& mode = *h.processor->apvts.getParameter ("mode");
    ChoiceButtons buttons (mode, { "Tape", "Analog", "Digital" }, false);
    auto lit = [&] {
        std::vector<bool> states;
        for (auto* b : buttons.buttons)
            states.push_back (b->getToggleState());
        return states;
    };
    EXPECT_EQ (lit(), (std::vector<bool> { true, false, false }));

    buttons.buttons[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ ((int) mode.convertFrom0to1 (mode.getValue()), 2);
    EXPECT_EQ (lit(), (std::vector<bool> { false, false, true }));

    mode.setValueNotifyingHost (mode.convertTo0to1 (1.0f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (lit(), (std::vector<bool> { false, true, false }));
}

// A lamp's light sits in its square (18 for a 22-high lamp): lit in the accent, dark when off.
TEST (Controls, LampLightsInTheAccent)
{
    MirvaneLook look;
    look.accent = Palette::accentDigital;
    Lamp lamp ("SYNC");
    lamp.setLookAndFeel (&look);
    lamp.setSize (116, 22);

    lamp.setToggleState (true, juce::dontSendNotification);
    const auto on = renderComponent (lamp);
    lamp.setToggleState (false, juce::dontSendNotification);
    const auto off = renderComponent (lamp);
    lamp.setLookAndFeel (nullptr);
    savePicture (on, "lamp-on");
    savePicture (off, "lamp-off");

    const auto centre = on.getPixelAt (3 + 9, 11);
    EXPECT_GT (centre.getBlue(), 200);
    EXPECT_GT (centre.getGreen(), centre.getRed());
    EXPECT_LT (off.getPixelAt (3 + 9, 11).getBrightness(), 0.3f);
}

// The LCD lights the one legend it is given; capped, the fifth row reads "MAX".
TEST (Controls, LcdLightsOneLegend)
{
    Lcd lcd;
    lcd.setSize (128, 52);
    lcd.text = "375";
    auto rowBrightness = [] (const juce::Image& image, int row) {
        float brightest = 0.0f;
        for (int y = 4 + (int) (row * 8.8f); y < 4 + (int) ((row + 1) * 8.8f); ++y)
            for (int x = 92; x < 124; ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    };

    for (int legend = -1; legend < 5; ++legend)
    {
        lcd.legend = legend;
        lcd.capped = legend == 4;
        const auto image = renderComponent (lcd);
        if (legend == 4)
            savePicture (image, "lcd-capped");
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ (rowBrightness (image, row) > 0.5f, row == legend) << "legend " << legend << ", row " << row;
    }
}
