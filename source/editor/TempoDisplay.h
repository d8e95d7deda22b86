#pragma once

#include "look/Knob.h"

#include <optional>

// The tempo SYNC plays at, as a small readout under the delay LCDs: the instance's own tempo,
// which it sets as a knob does (drag, wheel, arrow keys, Alt+click to type, bound to the "tempo"
// parameter), or the host's while the host sends one, which then wins and is only shown.
class TempoDisplay : public Knob
{
public:
    TempoDisplay();

    // The host's tempo while it sends one; none: the knob's own value shows and can be set.
    void showHostTempo (std::optional<double> bpm);
    bool showsHostTempo() const { return hostBpm.has_value(); }
    // The text the readout shows, "120.0", and where it comes from, "OWN" or "HOST".
    juce::String shownText() const;
    juce::String sourceText() const { return hostBpm ? "HOST" : "OWN"; }

    void paint (juce::Graphics& g) override;

    juce::Colour accent;

private:
    std::optional<double> hostBpm;
};
