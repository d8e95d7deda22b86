#pragma once

#include "Preset.h"
#include "processor/ShapeSnapshot.h"

#include <optional>
#include <vector>

class MirvaneProcessor;

// Which preset the instance last loaded, and whether the sound has moved from it since: kept by
// the processor, so a window opened later shows the same name and mark.
class PresetSelection
{
public:
    explicit PresetSelection (MirvaneProcessor& p) : processor (p) {}

    // Loads a preset as the current one (one undo step); empty when taken, else why not.
    juce::String load (const Preset& preset);
    // The current sound becomes `preset` (just saved as it): the mark goes.
    void adopt (const Preset& preset);
    // The current preset is now called (or filed) otherwise; the sound it is compared with stays.
    void relabel (const Preset& preset) { chosen = preset; }
    // No preset is current any more (its file was deleted); the sound stays as it is.
    void forget() { chosen.reset(); }

    const std::optional<Preset>& current() const { return chosen; }
    // Whether any parameter or drawing differs from the preset as loaded.
    bool modified() const;

    bool keepMix = false;  // loading leaves MIX as it is

private:
    MirvaneProcessor& processor;
    std::optional<Preset> chosen;
    std::vector<float> valuesAtLoad;
    ShapeSnapshot shapesAtLoad;
};
