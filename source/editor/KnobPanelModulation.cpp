// The MOD section: how the repeats move. SHAPE picks the swing's shape; RATE, DEPTH, DRIFT and
// PHASE are knobs like every other, with their menus, typed values, keys and bubbles.
#include "KnobPanel.h"

#include "EditorHints.h"
#include "look/MirvaneLook.h"

namespace
{
constexpr int modKnobWidth = 80, modKnobHeight = 92, captionHeight = 14;
} // namespace

// Builds the section's controls and binds DEPTH, DRIFT and PHASE to their parameters. RATE stays
// unbound here, because its parameter depends on SYNC.
void KnobPanel::setupModulation (juce::Component& bubbles)
{
    setupLabel (modLabel, "MOD");
    modLabel.setJustificationType (juce::Justification::centredLeft);
    setupLabel (modShapeLabel, "SHAPE");
    addAndMakeVisible (modShapeButtons);
    modShapeButtons.setTooltips ({ EditorHints::modShapes[0], EditorHints::modShapes[1], EditorHints::modShapes[2] });

    const auto modKnob = [this, &bubbles] (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const char* id,
                                           const char* minText, const char* maxText, juce::Label& caption, const char* captionText,
                                           const char* tooltip)
    {
        setupKnob (knob, bubbles);
        // A null id skips the binding, leaving the attachment empty until another method fills it.
        if (id != nullptr)
            bindKnob (knob, attachment, id);
        setLegends (knob, minText, maxText);
        setupLabel (caption, captionText);
        knob.setTooltip (tooltip);
        // Above, a bubble would cover the page tabs.
        knob.getProperties().set (MirvaneLook::bubbleBesideProperty, true);
    };
    // No id and no legends yet: lastModSync starts at -1, so it differs from SYNC's 0 or 1 and
    // followControls calls attachModRateKnob for whichever applies.
    modKnob (modRateKnob, modRateAttachment, nullptr, "", "", modRateLabel, "RATE", EditorHints::modRate);
    modKnob (modDepthKnob, modDepthAttachment, "modDepth", "0", "50", modDepthLabel, "DEPTH", EditorHints::modDepth);
    modKnob (modDriftKnob, modDriftAttachment, "modDrift", "0", "100", modDriftLabel, "DRIFT", EditorHints::modDrift);
    modKnob (modPhaseKnob, modPhaseAttachment, "modPhase", "0", "180", modPhaseLabel, "PHASE", EditorHints::modPhase);
}

void KnobPanel::attachModRateKnob (bool synced)
{
    // Both parameters share one attachment slot, so RATE drives one of them at a time.
    // followControls holds this call back while RATE is dragged.
    bindKnob (modRateKnob, modRateAttachment, synced ? "modDivision" : "modRate");
    setLegends (modRateKnob, synced ? "4/1" : "0.05", synced ? "1/16" : "10");
    modRateKnob.repaint();
}

void KnobPanel::layOutModulation()
{
    // Everything is offset from modArea, 420 x 130. The captions end at 10 + 92 + 14 = 116, level
    // with the bottom of the SHAPE buttons (50 + 66).
    const auto area = modArea();
    modLabel.setBounds (area.getX() + 14, area.getY() + 8, 60, captionHeight);
    modShapeLabel.setBounds (area.getX() + 8, area.getY() + 34, 80, captionHeight);
    modShapeButtons.setBounds (area.getX() + 8, area.getY() + 50, 80, 66);
    // The SHAPE column ends at 88, and 6 px of gap follow. Four knobs of 80 then reach 94 + 320 =
    // 414, inside the section's 420, so a wider knob needs a wider section.
    int x = area.getX() + 94;
    for (auto [knob, caption] : { std::pair { &modRateKnob, &modRateLabel }, std::pair { &modDepthKnob, &modDepthLabel },
                                  std::pair { &modDriftKnob, &modDriftLabel }, std::pair { &modPhaseKnob, &modPhaseLabel } })
    {
        knob->setBounds (x, area.getY() + 10, modKnobWidth, modKnobHeight);
        caption->setBounds (x, area.getY() + 10 + modKnobHeight, modKnobWidth, captionHeight);
        x += modKnobWidth;
    }
}
