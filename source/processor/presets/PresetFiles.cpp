/*
 * Turns presets into XML files and back, and gathers a folder of them into a sorted listing. A
 * name and a category are each encoded into a single path component, so a preset sits in a folder
 * for its category. Listing reads every candidate file the same way as a single load: a size
 * limit, the XML gate, then checks of root, version, sound and name. Failures come back to the
 * caller as text or as entries in the listing, and no state is kept between calls.
 */
#include "PresetFiles.h"

#include "processor/XdgFolders.h"
#include "processor/files/BoundedRead.h"
#include "processor/files/NumberText.h"
#include "processor/files/WholeFileWrite.h"
#include "processor/files/XmlGate.h"

namespace PresetFiles
{
namespace
{
constexpr int formatVersion = 1;
// Counted in UTF-8 bytes after escaping, with the extension included.
constexpr int longestFileNameBytes = 255;
const char* const rootTag = "MirvanePreset";

// Escaping '%' itself keeps two different names from encoding to the same text. A leading dot is
// escaped because ".." would climb out of the folder and a hidden file would be skipped by the
// listing: ".x" becomes "%2Ex", "A/B" becomes "A%2FB".
bool needsEscape (juce::juce_wchar c, bool first)
{
    return c < 32 || c == 127 || c == '/' || c == '\\' || c == '%' || (first && c == '.');
}

juce::String cut (const juce::String& text)
{
    return text.substring (0, longestName);
}
} // namespace

juce::File userFolder()
{
    return xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile ("Mirvane").getChildFile ("Presets");
}

juce::String fileNameFor (const juce::String& name, juce::String& whyNot)
{
    if (name.isEmpty())
    {
        whyNot = "a preset needs a name";
        return {};
    }
    if (name.length() > longestName)
    {
        whyNot = "a name has at most " + juce::String (longestName) + " characters";
        return {};
    }
    juce::String encoded;
    for (auto c : name)
        encoded += needsEscape (c, encoded.isEmpty()) ? "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase()
                                                       : juce::String::charToString (c);
    // An escaped character takes three bytes, so a name within the character limit can still fail
    // here.
    const int budget = longestFileNameBytes - (int) std::strlen (extension);
    if ((int) encoded.getNumBytesAsUTF8() > budget)
    {
        whyNot = "\"" + name + "\" is too long for a file name (" + juce::String ((int) encoded.getNumBytesAsUTF8())
               + " bytes; at most " + juce::String (budget) + ")";
        return {};
    }
    return encoded;
}

std::optional<juce::File> placeFor (const juce::File& folder, const juce::String& name, const juce::String& category,
                                    juce::String& whyNot)
{
    const auto fileName = fileNameFor (name, whyNot);
    // The category is tried only once the name has passed, so `whyNot` keeps the first reason.
    const auto folderName = fileName.isEmpty() ? juce::String() : fileNameFor (category, whyNot);
    if (fileName.isEmpty() || folderName.isEmpty())
        return std::nullopt;
    return folder.getChildFile (folderName).getChildFile (fileName + extension);
}

std::optional<Preset> read (const juce::File& file, juce::String& whyNot)
{
    const auto text = readBoundedText (file, largestFile, whyNot);
    if (! text.has_value())
        return std::nullopt;
    auto preset = fromText (*text, whyNot);
    if (preset.has_value())
        preset->file = file;
    return preset;
}

std::optional<Preset> fromText (const juce::String& text, juce::String& whyNot)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > largestFile)
    {
        whyNot = "it is larger than " + describeBytes (largestFile);
        return std::nullopt;
    }
    const auto xml = XmlGate::parse (text, whyNot);
    if (xml == nullptr)
        return std::nullopt;
    // The first failing test gives the reason, and text quoted from the file is cut to keep the
    // message short. An unreadable version falls back to 0, which is refused.
    if (! xml->hasTagName (rootTag))
        whyNot = "its root element is <" + xml->getTagName().substring (0, longestName) + ">, not <" + rootTag + ">";
    else if (NumberText::readOr (xml->getStringAttribute ("version"), 0.0) != formatVersion)
        whyNot = "it has version " + xml->getStringAttribute ("version").substring (0, 20) + ", not " + juce::String (formatVersion);
    else if (xml->getChildByName ("Mirvane") == nullptr)
        whyNot = "it holds no <Mirvane> sound";
    else if (xml->getStringAttribute ("name").trim().isEmpty())
        whyNot = "it has no name";
    // Success is judged by `whyNot` being empty, so no earlier step may leave text in it.
    if (whyNot.isNotEmpty())
        return std::nullopt;

    Preset preset;
    preset.name = cut (xml->getStringAttribute ("name"));
    preset.category = cut (xml->getStringAttribute ("category", "User"));
    // A deep copy, since the parsed document is freed on return.
    preset.sound = *xml->getChildByName ("Mirvane");
    return preset;
}

juce::String write (const juce::File& file, const Preset& preset)
{
    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory())
        return "cannot make the folder " + folder.getFullPathName();

    // Only name, category and sound are stored; the other fields return as defaults when the file
    // is read.
    juce::XmlElement root (rootTag);
    root.setAttribute ("name", preset.name);
    root.setAttribute ("category", preset.category);
    root.setAttribute ("version", formatVersion);
    root.addChildElement (new juce::XmlElement (preset.sound));
    return WholeFileWrite::write (file, root.toString());
}

namespace
{
// Looks through `dir`, `depth` folders below the presets folder, counting every entry against
// the listing's bound.
void walk (const juce::File& dir, int depth, const juce::File& root, int& looked, Listing& listing)
{
    const int kinds = juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles;
    int here = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", kinds))
    {
        // A full folder ends only its own loop, and the parent carries on. Passing the total
        // leaves `looked` above its limit, which stops every level of the recursion.
        if (++here > Listing::maxEntriesPerFolder || ++looked > Listing::maxEntries)
        {
            listing.cutShort = true;
            return;
        }
        const auto file = entry.getFile();
        if (entry.isDirectory())
        {
            // A link back to the presets folder or above it would list the library again.
            const auto reached = file.isSymbolicLink() ? file.getLinkedTarget() : file;
            if (reached == root || root.isAChildOf (reached))
                continue;
            // This also ends loops through links to folders below the root, which the test above
            // lets through.
            if (depth == Listing::maxDepth)
                listing.cutShort = true;
            else
                walk (file, depth + 1, root, looked, listing);
            if (looked > Listing::maxEntries)
                return;
            continue;
        }
        if (! file.hasFileExtension (extension))
            continue;
        juce::String whyNot;
        if (auto preset = read (file, whyNot))
            listing.presets.push_back (std::move (*preset));
        else
            listing.unreadable.add (file);
    }
}
} // namespace

Listing list (const juce::File& folder)
{
    Listing listing;
    int looked = 0;
    // The link's target is passed as root so that comparisons with resolved links still match when
    // the presets folder is itself a link. A missing folder gives an empty listing.
    if (folder.isDirectory())
        walk (folder, 0, folder.getLinkedTarget(), looked, listing);
    // Natural order puts "Take 2" before "Take 10".
    std::sort (listing.presets.begin(), listing.presets.end(), [] (const Preset& a, const Preset& b) {
        const int byCategory = a.category.compareNatural (b.category);
        return byCategory != 0 ? byCategory < 0 : a.name.compareNatural (b.name) < 0;
    });
    return listing;
}
} // namespace PresetFiles
