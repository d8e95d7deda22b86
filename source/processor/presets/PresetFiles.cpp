/*
 * Stores user presets as XML documents and turns them back into Preset values. fileFor derives a
 * location from category and name, write puts a document there, and list walks the folder tree and
 * hands each match to read. No listing is cached, so the disk is the only state, and a failure
 * comes back as text for the caller to show.
 */
#include "PresetFiles.h"

#include "processor/XdgFolders.h"

namespace PresetFiles
{
namespace
{
constexpr int formatVersion = 1;
constexpr int longestFileName = 100;
const char* const rootTag = "MirvanePreset";
} // namespace

juce::File userFolder()
{
    return xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile ("Mirvane").getChildFile ("Presets");
}

juce::String safeFileName (const juce::String& name)
{
    juce::String safe;
    // Each forbidden character becomes one underscore, so "Lead/Pad" gives "Lead_Pad". Two names
    // can share a file name this way, and write then treats the second as already present.
    for (auto c : name)
        safe += (c < 32 || c == 127 || c == '/' || c == '\\') ? juce::juce_wchar ('_') : c;
    // The second trim is needed because the cut at 100 characters can leave a space at the end.
    safe = safe.trim().substring (0, longestFileName).trim();
    // A name of dots alone would name this folder or its parent.
    if (safe.isEmpty() || safe.containsOnly ("."))
        safe = "_" + safe;
    return safe;
}

juce::File fileFor (const juce::File& folder, const Preset& preset)
{
    return folder.getChildFile (safeFileName (preset.category)).getChildFile (safeFileName (preset.name) + extension);
}

std::optional<Preset> read (const juce::File& file, juce::String& whyNot)
{
    const auto xml = juce::XmlDocument::parse (file);
    // The null test must come first, since every later test dereferences xml.
    if (xml == nullptr)
        whyNot = "not an XML document";
    else if (! xml->hasTagName (rootTag))
        whyNot = "its root element is <" + xml->getTagName() + ">, not <" + rootTag + ">";
    else if (xml->getIntAttribute ("version", 0) != formatVersion)
        whyNot = "it has version " + xml->getStringAttribute ("version") + ", not " + juce::String (formatVersion);
    else if (xml->getChildByName ("Mirvane") == nullptr)
        whyNot = "it holds no <Mirvane> sound";
    else if (xml->getStringAttribute ("name").trim().isEmpty())
        whyNot = "it has no name";
    // An empty whyNot is what marks success, so the caller must pass in an empty string; text left
    // from an earlier call would reject a good file.
    if (whyNot.isNotEmpty())
        return std::nullopt;

    Preset preset;
    preset.name = xml->getStringAttribute ("name");
    preset.category = xml->getStringAttribute ("category", "User");
    preset.sound = *xml->getChildByName ("Mirvane");
    // This is the file actually read, not the one fileFor would derive, so a preset moved by hand
    // keeps its real location.
    preset.file = file;
    return preset;
}

juce::String write (const juce::File& folder, const Preset& preset, bool replace, juce::File& written)
{
    const auto target = fileFor (folder, preset);
    const auto categoryFolder = target.getParentDirectory();
    if (target.exists() && ! replace)
        return "a preset named \"" + preset.name + "\" is already in " + preset.category;
    if (! categoryFolder.createDirectory())
        return "cannot make the folder " + categoryFolder.getFullPathName();

    juce::XmlElement root (rootTag);
    root.setAttribute ("name", preset.name);
    root.setAttribute ("category", preset.category);
    root.setAttribute ("version", formatVersion);
    // The root element takes ownership of its child, hence the heap copy of the sound.
    root.addChildElement (new juce::XmlElement (preset.sound));

    // The temporary file lies beside the target, so the rename never crosses file systems.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (! root.writeTo (temporary.getFile()))
        return "cannot write in " + categoryFolder.getFullPathName();
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot replace " + target.getFullPathName();
    written = target;
    return {};
}

Listing list (const juce::File& folder)
{
    Listing listing;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, juce::String ("*") + extension, juce::File::findFiles))
    {
        // Declared inside the loop so that one unreadable file does not make read refuse the next
        // one.
        juce::String whyNot;
        if (auto preset = read (entry.getFile(), whyNot))
            listing.presets.push_back (std::move (*preset));
        else
            listing.unreadable.add (entry.getFile());
    }
    std::sort (listing.presets.begin(), listing.presets.end(), [] (const Preset& a, const Preset& b) {
        // Natural order compares digits as numbers, so "Pad 2" comes before "Pad 10".
        const int byCategory = a.category.compareNatural (b.category);
        return byCategory != 0 ? byCategory < 0 : a.name.compareNatural (b.name) < 0;
    });
    return listing;
}
} // namespace PresetFiles
