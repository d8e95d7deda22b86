/*
 * Remembers which preset the sound came from and detects changes by comparing live parameters and
 * shapes with a snapshot. load applies the sound before adopting it, so the snapshot holds what
 * the processor ended up with. The Locked helpers expect the mutex to be held already, because one
 * thread cannot take a std::mutex twice. Saved state carries only the label and the mark; restore
 * then takes a fresh snapshot from the sound playing.
 */
#include "PresetSelection.h"

#include "PresetFiles.h"
#include "processor/MirvaneProcessor.h"

namespace
{
const juce::Identifier nameAttribute ("presetName"), categoryAttribute ("presetCategory"),
    sourceAttribute ("presetSource"), modifiedAttribute ("presetModified");

// The preset's identity without its sound: the selection never needs the sound again.
Preset withoutSound (const Preset& preset)
{
    Preset label;
    label.name = preset.name;
    label.category = preset.category;
    label.factory = preset.factory;
    label.file = preset.file;
    return label;
}
} // namespace

juce::String PresetSelection::load (const Preset& preset)
{
    // The lock is not held while the sound loads, and a refused load leaves the previous choice in
    // place.
    if (auto whyNot = processor.loadPreset (preset.sound, preset.name, keepMix); whyNot.isNotEmpty())
        return whyNot;
    adopt (preset);
    return {};
}

void PresetSelection::adopt (const Preset& preset)
{
    std::lock_guard<std::mutex> held (lock);
    adoptLocked (preset, false);
}

void PresetSelection::adoptLocked (const Preset& preset, bool movedWhenSaved)
{
    chosen.preset = withoutSound (preset);
    // Read back from the processor rather than from the preset's XML, so a mix kept by keepMix
    // does not count as a change.
    chosen.valuesAtLoad = processor.history.plainValues();
    chosen.shapesAtLoad = processor.storedShapes();
    chosen.movedWhenSaved = movedWhenSaved;
}

void PresetSelection::relabel (const Preset& preset)
{
    std::lock_guard<std::mutex> held (lock);
    // The snapshot and movedWhenSaved stay, so a sound that had moved is still marked after a
    // rename.
    chosen.preset = withoutSound (preset);
}

void PresetSelection::forget()
{
    std::lock_guard<std::mutex> held (lock);
    chosen = {};
}

std::optional<Preset> PresetSelection::current() const
{
    std::lock_guard<std::mutex> held (lock);
    return chosen.preset;
}

bool PresetSelection::modified() const
{
    std::lock_guard<std::mutex> held (lock);
    return modifiedLocked();
}

bool PresetSelection::modifiedLocked() const
{
    if (! chosen.preset.has_value())
        return false;
    // A saved mark comes without the values it was based on, so it holds until the record is
    // replaced, even if every control is turned back.
    if (chosen.movedWhenSaved)
        return true;
    const auto& params = processor.getParameters();
    // Values are matched by index, so valuesAtLoad must follow the order of getParameters. The
    // comparison is exact: the smallest difference counts as a change.
    for (int i = 0; i < params.size() && i < (int) chosen.valuesAtLoad.size(); ++i)
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
            if (processor.apvts.getRawParameterValue (p->paramID)->load() != chosen.valuesAtLoad[(size_t) i])
                return true;
    return processor.storedShapes() != chosen.shapesAtLoad;
}

PresetChoice PresetSelection::choice() const
{
    std::lock_guard<std::mutex> held (lock);
    return chosen;
}

void PresetSelection::restore (PresetChoice restored)
{
    std::lock_guard<std::mutex> held (lock);
    // Empty values mean the record was read from saved state. This has to be tested before the
    // move below empties the argument.
    const bool compareWithPlaying = restored.preset.has_value() && restored.valuesAtLoad.empty();
    chosen = std::move (restored);
    // Passing chosen's own preset works because withoutSound builds a separate copy before the
    // assignment.
    if (compareWithPlaying)
        adoptLocked (*chosen.preset, chosen.movedWhenSaved);
}

void PresetSelection::writeTo (juce::XmlElement& state) const
{
    std::lock_guard<std::mutex> held (lock);
    // modified() would lock the mutex a second time, so the Locked form is used.
    describe (chosen, modifiedLocked(), state);
}

void PresetSelection::describe (const PresetChoice& choice, bool moved, juce::XmlElement& state)
{
    // With no preset nothing is written, and readChoice takes the absent name to mean the same.
    if (! choice.preset.has_value())
        return;
    state.setAttribute (nameAttribute, choice.preset->name);
    state.setAttribute (categoryAttribute, choice.preset->category);
    state.setAttribute (sourceAttribute, choice.preset->factory ? "factory" : "user");
    state.setAttribute (modifiedAttribute, moved ? 1 : 0);
}

// A user preset is looked for where its name and category put it in this user's folder: a
// project never names a path of its own.
PresetChoice PresetSelection::readChoice (const juce::XmlElement& state)
{
    PresetChoice choice;
    const auto name = state.getStringAttribute (nameAttribute);
    if (name.isEmpty())
        return choice;
    Preset preset;
    preset.name = name;
    preset.category = state.getStringAttribute (categoryAttribute);
    preset.factory = state.getStringAttribute (sourceAttribute) == "factory";
    // The file is derived without checking that it exists. It needs the name and category set
    // above.
    if (! preset.factory)
        preset.file = PresetFiles::fileFor (PresetFiles::userFolder(), preset);
    choice.preset = preset;
    // A missing mark reads as 0, meaning unmoved. valuesAtLoad stays empty, which tells restore to
    // take its own snapshot.
    choice.movedWhenSaved = state.getIntAttribute (modifiedAttribute) != 0;
    return choice;
}

void PresetSelection::removeAttributes (juce::XmlElement& state)
{
    for (const auto& attribute : { nameAttribute, categoryAttribute, sourceAttribute, modifiedAttribute })
        state.removeAttribute (attribute);
}
