/*
 * Keeps the record of the preset behind the playing sound and carries it to and from a project's
 * XML. PresetChoice::loaded builds a record, set stores it, and movedFrom compares a given sound
 * with the one held in it. Saving runs through writeTo into describe; readChoice is the way back,
 * and its result has no values or shapes to compare with. The stored record is guarded by one
 * mutex, while the static functions work on their arguments alone and take no lock.
 */
#include "PresetSelection.h"

#include "PresetFiles.h"
#include "processor/files/NumberText.h"

namespace
{
// These names are the saved format: after changing one, readChoice no longer finds that detail in
// projects saved before.
const juce::Identifier nameAttribute ("presetName"), categoryAttribute ("presetCategory"),
    sourceAttribute ("presetSource"), fileAttribute ("presetFile"), modifiedAttribute ("presetModified");

// The preset's identity without its sound: the selection never needs the sound again.
Preset withoutSound (const Preset& preset)
{
    // Copied field by field, so a field added to Preset is dropped here until it is copied too.
    Preset label;
    label.name = preset.name;
    label.category = preset.category;
    label.factory = preset.factory;
    label.file = preset.file;
    return label;
}

// A project names a user preset's file by its bare name inside the category's folder, never by a
// path: a name that would leave that folder, or is no preset file, is not taken.
juce::File userPresetFile (const juce::XmlElement& state, const Preset& preset)
{
    const auto fileName = state.getStringAttribute (fileAttribute);
    const bool plain = fileName.endsWith (PresetFiles::extension) && ! fileName.startsWithChar ('.')
                    && ! fileName.containsAnyOf ("/\\") && fileName.length() <= 255;
    juce::String whyNot;
    // Needed even when the stored file name is used, as it gives the category's folder: in
    // category Bass, "Deep 2.mirvanepreset" becomes a sibling of the file the preset's own name
    // would get. A refused file name falls back to that file; a name or category that cannot be
    // placed gives no file.
    const auto byName = PresetFiles::placeFor (PresetFiles::userFolder(), preset.name, preset.category, whyNot);
    if (plain && byName.has_value())
        return byName->getSiblingFile (fileName);
    return byName.value_or (juce::File());
}
} // namespace

PresetChoice PresetChoice::loaded (const Preset& preset, std::vector<float> values, const ShapeSnapshot& shapes)
{
    PresetChoice choice;
    choice.preset = withoutSound (preset);
    choice.valuesAtLoad = std::move (values);
    choice.shapesAtLoad = shapes;
    return choice;
}

bool PresetChoice::movedFrom (const std::vector<float>& values, const ShapeSnapshot& shapes) const
{
    if (! preset.has_value())
        return false;
    // A mark restored from a project sticks: even a sound equal to valuesAtLoad counts as moved
    // until a record without the mark is set.
    return movedWhenSaved || values != valuesAtLoad || ! sameAsSaved (shapes, shapesAtLoad);
}

size_t PresetChoice::heapBytes() const
{
    const auto text = preset.has_value() ? preset->name.getNumBytesAsUTF8() + preset->category.getNumBytesAsUTF8()
                                               + preset->file.getFullPathName().getNumBytesAsUTF8()
                                         : 0;
    return text + valuesAtLoad.capacity() * sizeof (float);
}

std::optional<Preset> PresetSelection::current() const
{
    std::lock_guard<std::mutex> held (lock);
    return chosen.preset;
}

PresetChoice PresetSelection::choice() const
{
    std::lock_guard<std::mutex> held (lock);
    return chosen;
}

void PresetSelection::set (PresetChoice choice)
{
    std::lock_guard<std::mutex> held (lock);
    chosen = std::move (choice);
}

void PresetSelection::relabel (const Preset& preset)
{
    std::lock_guard<std::mutex> held (lock);
    // The values, shapes and movedWhenSaved stay, so a new label does not clear the mark.
    chosen.preset = withoutSound (preset);
}

void PresetSelection::writeTo (juce::XmlElement& state, bool moved) const
{
    // The mutex is not recursive: calling current() or choice() while it is held would lock it
    // twice.
    std::lock_guard<std::mutex> held (lock);
    describe (chosen, moved, state);
}

void PresetSelection::describe (const PresetChoice& choice, bool moved, juce::XmlElement& state)
{
    if (! choice.preset.has_value())
        return;
    state.setAttribute (nameAttribute, choice.preset->name);
    state.setAttribute (categoryAttribute, choice.preset->category);
    state.setAttribute (sourceAttribute, choice.preset->factory ? "factory" : "user");
    if (! choice.preset->factory && choice.preset->file != juce::File())
        state.setAttribute (fileAttribute, choice.preset->file.getFileName());
    state.setAttribute (modifiedAttribute, moved ? 1 : 0);
}

// A user preset is looked for in this user's folder, under its category: a project never names
// a path of its own.
PresetChoice PresetSelection::readChoice (const juce::XmlElement& state)
{
    PresetChoice choice;
    const auto name = state.getStringAttribute (nameAttribute).substring (0, PresetFiles::longestName);
    if (name.isEmpty())
        return choice;
    Preset preset;
    preset.name = name;
    preset.category = state.getStringAttribute (categoryAttribute).substring (0, PresetFiles::longestName);
    // Anything but the exact word "factory", a missing attribute included, makes it a user preset.
    preset.factory = state.getStringAttribute (sourceAttribute) == "factory";
    if (! preset.factory)
        preset.file = userPresetFile (state, preset);
    choice.preset = preset;
    choice.movedWhenSaved = NumberText::readOr (state.getStringAttribute (modifiedAttribute), 0.0) != 0.0;
    return choice;
}

void PresetSelection::removeAttributes (juce::XmlElement& state)
{
    // Must list every attribute that describe writes, or leftovers would stay in a sound kept by
    // SoundSlots.
    for (const auto& attribute : { nameAttribute, categoryAttribute, sourceAttribute, fileAttribute, modifiedAttribute })
        state.removeAttribute (attribute);
}
