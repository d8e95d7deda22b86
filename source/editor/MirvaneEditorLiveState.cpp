#include "MirvaneEditor.h"

#include <cmath>

// What the window does every 16 ms without a gesture on the control itself. Each step acts on
// a change only, so an idle tick costs next to nothing.
namespace
{
constexpr double repeatHoldMs = 1200.0;
constexpr int legendRepeats = 4, legendMilliseconds = 3;

juce::Colour accentForMode (int mode)
{
    return mode == 0 ? Palette::accentTape : mode == 1 ? Palette::accentAnalog : Palette::accentDigital;
}

// Rounds halves to even, as the readouts do.
juce::String roundedText (double value)
{
    return juce::String ((long long) std::nearbyint (value));
}
} // namespace

void MirvaneEditor::tick()
{
    auto& apvts = processorRef.apvts;
    const int mode = (int) apvts.getRawParameterValue ("mode")->load();
    if (mode != lastMode)
    {
        lastMode = mode;
        setAccent (accentForMode (mode));
    }

    // A held knob keeps its binding until released: rebinding mid-drag would end a gesture
    // that never began and leave the begun one open.
    const bool synced = syncLamp.getToggleState();
    const bool delayKnobHeld = heldKnob == &delayKnobs[0] || heldKnob == &delayKnobs[1];
    if ((int) synced != lastSync && ! delayKnobHeld)
    {
        lastSync = synced;
        attachDelayKnobs (synced);
    }
    timingButtons.setEnabled (synced);

    const bool linkDelay = linkTimeButton.getToggleState();
    const bool linkRepeats = linkFeedbackButton.getToggleState();
    followLinks (linkDelay, linkRepeats);
    copyShapesOnLink();
    processorRef.history.closeFollowUps();

    imagerLamp.setEnabled ((int) apvts.getRawParameterValue ("spread")->load() == 0);
    delayKnobs[1].setEnabled (! linkDelay);
    repeatsKnobs[1].setEnabled (! linkRepeats);

    const auto timing = processorRef.computeTiming();
    const double now = clock();
    for (int i = 0; i < 2; ++i)
        updateReadout (i, timing, synced, linkDelay, now);

    repeatView.refresh();
    eqView.refresh();
    scopeView.update (timing);
    updateHistoryButtons();
    presetBar.refresh();
    keepWindowOnScreen();
}

// While a LINK switch is on the right channel follows the left; each correction reaches the
// host as one gesture of its own, and belongs to the edit it follows from.
void MirvaneEditor::followLinks (bool linkDelay, bool linkRepeats)
{
    const EditHistory::Consequence following (processorRef.history);
    for (const char* base : { "time", "division", "repeats" })
    {
        const bool linked = juce::String (base) == "repeats" ? linkRepeats : linkDelay;
        if (! linked)
            continue;
        auto* left = processorRef.apvts.getParameter (juce::String (base) + "L");
        auto* right = processorRef.apvts.getParameter (juce::String (base) + "R");
        if (right->getValue() != left->getValue())
        {
            right->beginChangeGesture();
            right->setValueNotifyingHost (left->getValue());
            right->endChangeGesture();
        }
    }
}

// Switching LINK L/R on copies the left shapes over the right ones; opening the window with it
// already on copies nothing.
void MirvaneEditor::copyShapesOnLink()
{
    const int linkShapes = linkShapeButton.getToggleState() ? 1 : 0;
    if (linkShapes == 1 && lastLinkShape == 0)
    {
        const auto before = processorRef.storedShapes();
        const auto curve = processorRef.getCurve (0);
        const auto steps = processorRef.getPitch (0);
        processorRef.setCurve (curve.data(), 1);
        processorRef.setPitch (steps.data(), 1);
        processorRef.shapesEdited ("link copy", before, processorRef.apvts.getParameter ("linkShape")->getParameterIndex());
    }
    lastLinkShape = linkShapes;
}

// The LCD shows the repeat count for 1.2 s after the count moves (or while its knob is held),
// else the division when synced, else the delay in milliseconds.
void MirvaneEditor::updateReadout (int i, const DelayTiming& timing, bool synced, bool linkDelay, double now)
{
    const juce::String suffix = i == 0 ? "L" : "R";
    const float repeats = processorRef.apvts.getRawParameterValue ("repeats" + suffix)->load();
    if ((lastRepeats[(size_t) i] >= 0.0f && repeats != lastRepeats[(size_t) i]) || repeatsKnobs[(size_t) i].isMouseButtonDown())
        holdUntilMs[(size_t) i] = now + repeatHoldMs;
    lastRepeats[(size_t) i] = repeats;

    const auto& channel = i == 0 ? timing.left : timing.right;
    if (holdUntilMs[(size_t) i] > now)
        showOnLcd (i, juce::String (channel.repeats), legendRepeats, channel.repeats < (int) std::nearbyint (repeats));
    else if (synced)
        showOnLcd (i, processorRef.apvts.getParameter ("division" + (linkDelay ? juce::String ("L") : suffix))->getCurrentValueAsText(),
                   (int) processorRef.apvts.getRawParameterValue ("timing")->load(), false);
    else
        showOnLcd (i, roundedText (channel.delayMs), legendMilliseconds, false);
}

void MirvaneEditor::showOnLcd (int i, const juce::String& text, int legend, bool capped)
{
    auto& lcd = lcds[(size_t) i];
    if (lcd.text == text && lcd.legend == legend && lcd.capped == capped)
        return;
    lcd.text = text;
    lcd.legend = legend;
    lcd.capped = capped;
    lcd.repaint();
}

void MirvaneEditor::setAccent (juce::Colour colour)
{
    look.accent = colour;
    look.setColour (juce::TextButton::buttonOnColourId, colour);
    lcds[1].accent = colour;
    lcds[0].accent = colour;
    scopeView.accent = colour;
    eqView.accent = colour;
    repeatView.accent = colour;
    sendLookAndFeelChange();
    background.invalidate();
    repaint();
}

// The delay knobs play the division while synced and the time otherwise; the attachment
// gives the knob the parameter's range and value text.
void MirvaneEditor::attachDelayKnobs (bool synced)
{
    const juce::String base = synced ? "division" : "time";
    for (int i = 0; i < 2; ++i)
    {
        auto& knob = delayKnobs[(size_t) i];
        bindKnob (knob, delayAttachments[(size_t) i], base + (i == 0 ? "L" : "R"));
        setLegends (knob, synced ? "1/64" : "1", synced ? "1/1" : "2000");
        knob.repaint();
    }
}
