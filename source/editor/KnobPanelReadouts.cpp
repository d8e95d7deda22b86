// What the knob panel does every tick without a gesture on the control itself. Each step acts
// on a change only, so an idle tick costs next to nothing.
#include "KnobPanel.h"

#include "EditorHints.h"

#include <cmath>

namespace
{
constexpr double repeatHoldMs = 1200.0;
constexpr int legendRepeats = 4, legendMilliseconds = 3;

// Rounds halves to even, as the readouts do.
juce::String roundedText (double value)
{
    return juce::String ((long long) std::nearbyint (value));
}
} // namespace

void KnobPanel::followControls()
{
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
    if ((int) synced != lastModSync && heldKnob != &modRateKnob)
    {
        lastModSync = synced;
        attachModRateKnob (synced);
    }

    const bool linkDelay = linkTimeButton.getToggleState();
    const bool linkRepeats = linkFeedbackButton.getToggleState();
    followLinks (linkDelay, linkRepeats);

    imagerLamp.setEnabled ((int) processorRef.apvts.getRawParameterValue ("spread")->load() == 0);
    delayKnobs[1].setEnabled (! linkDelay);
    repeatsKnobs[1].setEnabled (! linkRepeats);
}

// While a LINK switch is on the right channel follows the left; each correction reaches the
// host as one gesture of its own, and belongs to the edit it follows from.
void KnobPanel::followLinks (bool linkDelay, bool linkRepeats)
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

void KnobPanel::showReadouts (const DelayTiming& timing, double nowMs)
{
    const bool synced = syncLamp.getToggleState();
    const bool linkDelay = linkTimeButton.getToggleState();
    for (int i = 0; i < 2; ++i)
        updateReadout (i, timing, synced, linkDelay, nowMs);
    const auto tempo = processorRef.tempoInUse();
    tempoDisplay.showHostTempo (tempo.fromHost ? std::optional<double> (tempo.bpm) : std::nullopt);
    tapButton.setEnabled (! tempo.fromHost);
}

// The LCD shows the repeat count for 1.2 s after the count moves (or while its knob is held),
// else the division when synced, else the delay in milliseconds.
void KnobPanel::updateReadout (int i, const DelayTiming& timing, bool synced, bool linkDelay, double now)
{
    const juce::String suffix = i == 0 ? "L" : "R";
    const float repeats = processorRef.apvts.getRawParameterValue ("repeats" + suffix)->load();
    if ((lastRepeats[(size_t) i] >= 0.0f && repeats != lastRepeats[(size_t) i]) || repeatsKnobs[(size_t) i].isMouseButtonDown())
        holdUntilMs[(size_t) i] = now + repeatHoldMs;
    lastRepeats[(size_t) i] = repeats;

    const auto& channel = i == 0 ? timing.left : timing.right;
    const auto tip = channel.capped() ? juce::String (channel.repeats) + " of " + juce::String (channel.asked)
                                            + " repeats play: a tail ends at 20 s (" + juce::String (channel.repeats) + " x "
                                            + roundedText (channel.delayMs) + " ms)"
                                      : juce::String (EditorHints::repeats);
    if (auto& knob = repeatsKnobs[(size_t) i]; knob.juce::Slider::getTooltip() != tip)
        knob.setTooltip (tip);
    // A count reads "x 7", so that beside the delay it is not read as 7 ms.
    if (holdUntilMs[(size_t) i] > now)
        showOnLcd (i, "x" + juce::String (channel.repeats), legendRepeats, channel.capped());
    else if (synced)
        showOnLcd (i, processorRef.apvts.getParameter ("division" + (linkDelay ? juce::String ("L") : suffix))->getCurrentValueAsText(),
                   (int) processorRef.apvts.getRawParameterValue ("timing")->load(), false);
    else
        showOnLcd (i, roundedText (channel.delayMs), legendMilliseconds, false);
}

void KnobPanel::showOnLcd (int i, const juce::String& text, int legend, bool capped)
{
    auto& lcd = lcds[(size_t) i];
    if (lcd.text == text && lcd.legend == legend && lcd.capped == capped)
        return;
    lcd.text = text;
    lcd.legend = legend;
    lcd.capped = capped;
    lcd.repaint();
}

void KnobPanel::showDucking (float reductionDb)
{
    // A tenth of a decibel a tick: the caption falls back 6 dB a second.
    constexpr float fallPerTick = 0.1f, shownFrom = 0.5f;
    const float next = std::max (reductionDb, shownDuckDb - fallPerTick);
    const auto text = next >= shownFrom ? "DUCK -" + juce::String (next, 1) + " dB" : juce::String ("DUCK");
    shownDuckDb = next;
    if (duckLabel.getText() != text)
        duckLabel.setText (text, juce::dontSendNotification);
}
