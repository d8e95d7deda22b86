#include "PresetSelection.h"

#include "processor/MirvaneProcessor.h"

juce::String PresetSelection::load (const Preset& preset)
{
    if (auto whyNot = processor.loadPreset (preset.sound, preset.name, keepMix); whyNot.isNotEmpty())
        return whyNot;
    adopt (preset);
    return {};
}

void PresetSelection::adopt (const Preset& preset)
{
    chosen = preset;
    valuesAtLoad = processor.history.plainValues();
    shapesAtLoad = processor.storedShapes();
}

bool PresetSelection::modified() const
{
    if (! chosen.has_value())
        return false;
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size() && i < (int) valuesAtLoad.size(); ++i)
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
            if (processor.apvts.getRawParameterValue (p->paramID)->load() != valuesAtLoad[(size_t) i])
                return true;
    return processor.storedShapes() != shapesAtLoad;
}
