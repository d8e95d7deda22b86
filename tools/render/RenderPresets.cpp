/*
 * Lists the available presets as text and resolves a name or path from the command line to one
 * preset. Both use the factory bank and the user's folder; the search tries the user's presets
 * first, so one of them hides a factory preset of the same name. Nothing is printed here: results
 * and reasons for failure go back to the caller.
 */
#include "RenderPresets.h"

#include "processor/presets/FactoryBank.h"
#include "processor/presets/PresetFiles.h"

namespace
{
// One field of a listing line: a tab, a newline or a backslash in a name is written as \t, \n
// or \\, so every preset stays one line of tab-separated fields.
juce::String field (const juce::String& text)
{
    // Backslashes are doubled first; done last, that step would also double those just added for
    // tabs and line breaks.
    return text.replace ("\\", "\\\\").replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r");
}
} // namespace

juce::String presetListing (juce::String& unreadable)
{
    juce::String lines;
    for (const auto& preset : factoryPresets())
        lines << "factory\t" << field (preset.category) << "\t" << field (preset.name) << "\n";
    const auto user = PresetFiles::list (PresetFiles::userFolder());
    for (const auto& preset : user.presets)
        lines << "user\t" << field (preset.category) << "\t" << field (preset.name) << "\t" << field (preset.file.getFullPathName()) << "\n";
    for (const auto& file : user.unreadable)
    {
        juce::String whyNot;
        // Read again only for the reason, since the list gives just the file; the result is
        // dropped.
        PresetFiles::read (file, whyNot);
        unreadable << "cannot read " << file.getFullPathName() << ": " << whyNot << "\n";
    }
    return lines;
}

std::optional<Preset> findPreset (const juce::String& nameOrFile, juce::String& whyNot)
{
    // The ending alone decides, in either case: such text is treated as a path and never falls
    // back to a name.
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

    // Gathers every exact match instead of stopping at the first, so that a shared name is
    // noticed.
    std::vector<Preset> named;
    for (const auto& preset : PresetFiles::list (PresetFiles::userFolder()).presets)
        if (preset.name == nameOrFile)
            named.push_back (preset);
    if (named.size() == 1)
        return named.front();
    // An ambiguous name is an error even if a factory preset has it too.
    if (named.size() > 1)
    {
        whyNot = juce::String ((int) named.size()) + " user presets are named \"" + nameOrFile + "\"; give one of their files:";
        for (const auto& preset : named)
            whyNot << "\n  " << preset.file.getFullPathName();
        return std::nullopt;
    }
    for (const auto& preset : factoryPresets())
        if (preset.name == nameOrFile)
            return preset;
    whyNot = "no preset named \"" + nameOrFile + "\" (mirvane-render --list-presets lists them)";
    return std::nullopt;
}
