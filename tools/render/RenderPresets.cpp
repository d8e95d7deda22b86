/*
 * Turns the factory bank and the user's preset folder into a text listing, and finds one preset by
 * file path or exact name. Both functions ask PresetFiles::list again on each call and keep no
 * state here. Failures come back as text in the caller's string.
 */
#include "RenderPresets.h"

#include "processor/presets/FactoryBank.h"
#include "processor/presets/PresetFiles.h"

juce::String presetListing (juce::String& unreadable)
{
    juce::String lines;
    for (const auto& preset : factoryPresets())
        lines << "factory\t" << preset.category << "\t" << preset.name << "\n";
    const auto user = PresetFiles::list (PresetFiles::userFolder());
    for (const auto& preset : user.presets)
        lines << "user\t" << preset.category << "\t" << preset.name << "\t" << preset.file.getFullPathName() << "\n";
    for (const auto& file : user.unreadable)
    {
        juce::String whyNot;
        // The list gives only the file, so it is read again for the reason; the returned preset is
        // dropped.
        PresetFiles::read (file, whyNot);
        unreadable << "cannot read " << file.getFullPathName() << ": " << whyNot << "\n";
    }
    return lines;
}

std::optional<Preset> findPreset (const juce::String& nameOrFile, juce::String& whyNot)
{
    // The ending alone decides: such an argument is never tried as a name, even if the file is
    // missing.
    if (nameOrFile.endsWithIgnoreCase (PresetFiles::extension))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
        if (! file.existsAsFile())
        {
            whyNot = "preset file not found: " + file.getFullPathName();
            return std::nullopt;
        }
        juce::String why;
        auto preset = PresetFiles::read (file, why);
        if (! preset)
            whyNot = file.getFullPathName() + ": not a Mirvane preset: " + why;
        return preset;
    }

    // Matching is case-sensitive, and a user preset hides a factory one of the same name.
    for (const auto& preset : PresetFiles::list (PresetFiles::userFolder()).presets)
        if (preset.name == nameOrFile)
            return preset;
    for (const auto& preset : factoryPresets())
        if (preset.name == nameOrFile)
            return preset;
    whyNot = "no preset named \"" + nameOrFile + "\" (mirvane-render --list-presets lists them)";
    return std::nullopt;
}
