#include "MirvaneEditor.h"

#include "processor/PitchSnap.h"

// What the window does every 16 ms without a gesture on the control itself. Each step acts on
// a change only, so an idle tick costs next to nothing.
namespace
{
juce::Colour accentForMode (int mode)
{
    return mode == 0 ? Palette::accentTape : mode == 1 ? Palette::accentAnalog : Palette::accentDigital;
}
} // namespace

void MirvaneEditor::tick()
{
    const int mode = (int) processorRef.apvts.getRawParameterValue ("mode")->load();
    if (mode != lastMode)
    {
        lastMode = mode;
        setAccent (accentForMode (mode));
    }

    if (const int snap = processorRef.pitchSnap(); snap != shownSnap)
    {
        shownSnap = snap;
        snapButton.setButtonText (juce::String ("SNAP: ") + PitchSnap::name (snap));
    }
    knobs.followControls();
    copyShapesOnLink();
    processorRef.history.closeFollowUps();

    const auto timing = processorRef.computeTiming();
    const double now = clock();
    knobs.showReadouts (timing, now);
    const auto levels = processorRef.meters.take();
    meters.show (levels, now);
    knobs.showDucking (levels.duckDb);

    repeatView.refresh();
    eqView.refresh();
    scopeView.update (timing);
    updateHistoryButtons();
    presetBar.refresh();
    keepWindowOnScreen();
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

void MirvaneEditor::setAccent (juce::Colour colour)
{
    look.accent = colour;
    look.setColour (juce::TextButton::buttonOnColourId, colour);
    knobs.setAccent (colour);
    scopeView.accent = colour;
    meters.accent = colour;
    eqView.accent = colour;
    repeatView.accent = colour;
    sendLookAndFeelChange();
    background.invalidate();
    repaint();
}
