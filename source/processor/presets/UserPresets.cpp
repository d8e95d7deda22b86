/*
 * Turns the window's preset commands into file operations and reports each failure as a sentence
 * to show. Save As, Save and Rename check what they must, then meet in writeTo, which writes the
 * file and drops the cached listing. Clashes are looked for in a fresh reading of the folder, by
 * the name and category of each preset rather than by file name. The cached listing, its stamp and
 * haveListing belong together: the stamp tells whether the listing still matches the folder, and
 * haveListing set to false forces a new reading.
 */
#include "UserPresets.h"

#include "FactoryBank.h"

#include <sys/stat.h>

namespace
{
juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

// A factory preset's name is its own in its category: a user preset there may not take it.
juce::String factoryNameTaken (const juce::String& name, const juce::String& category)
{
    // The comparison is exact, so callers pass the name trimmed and the category already
    // defaulted. The same name in another category is free.
    for (const auto& preset : factoryPresets())
        if (preset.name == name && preset.category == category)
            return "\"" + name + "\" is a factory preset in " + category + ": choose another name or category.";
    return {};
}
} // namespace

juce::String UserPresets::categoryOrDefault (const juce::String& category)
{
    return category.trim().isEmpty() ? juce::String ("User") : category.trim();
}

// The modification times of the folder and its category folders: adding, removing or renaming a
// file in any of them moves one. In nanoseconds, as the system keeps them: JUCE's file times are
// whole seconds here, and a user may well add a file within a second of a save.
juce::String UserPresets::folderStamp() const
{
    const auto modified = [] (const juce::File& f) {
        struct stat info {};
        // A folder that is missing or cannot be examined still gets a mark, so its appearing later
        // changes the stamp.
        if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
            return juce::String ("-");
        return juce::String ((juce::int64) info.st_mtim.tv_sec) + "." + juce::String ((juce::int64) info.st_mtim.tv_nsec);
    };
    // With the folder at 12 s and 500 ns and one category folder Bass at 13 s and 7 ns, the stamp
    // reads "12.500;Bass:13.7".
    auto stamp = modified (folder);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        stamp << ";" << entry.getFile().getFileName() << ":" << modified (entry.getFile());
    return stamp;
}

const PresetFiles::Listing& UserPresets::listing()
{
    if (! haveListing || folderStamp() != cachedStamp)
        return reread();
    return cached;
}

const PresetFiles::Listing& UserPresets::reread()
{
    // Stamped before reading: a change made during the reading leaves an older stamp behind, so
    // the next listing() reads again. Stamped afterwards, that change could go unnoticed.
    cachedStamp = folderStamp();
    cached = PresetFiles::list (folder);
    haveListing = true;
    return cached;
}

std::optional<Preset> UserPresets::existing (const juce::String& name, const juce::String& category)
{
    // Reads the disk instead of trusting the cache, since the answer decides whether a file may be
    // written. The match is returned as a copy, because the next reading overwrites the cached
    // listing.
    for (const auto& preset : reread().presets)
        if (preset.name == name.trim() && preset.category == categoryOrDefault (category))
            return preset;
    return std::nullopt;
}

UserPresets::Outcome UserPresets::writeTo (const juce::File& file, Preset preset, const juce::String& failed)
{
    // `failed` completes the sentence: "save "Pad"" gives "Could not save "Pad": ...". A failed
    // write leaves the cached listing in place.
    if (const auto problem = PresetFiles::write (file, preset); problem.isNotEmpty())
        return { std::nullopt, "Could not " + failed + ": " + problem + "." };
    preset.file = file;
    preset.factory = false;
    haveListing = false;
    return { std::move (preset), {} };
}

UserPresets::Outcome UserPresets::saveAs (const juce::XmlElement& sound, const juce::String& name, const juce::String& category,
                                          bool replace)
{
    Preset preset;
    preset.name = name.trim();
    preset.category = categoryOrDefault (category);
    preset.sound = sound;
    const auto failed = "save " + quoted (preset.name);
    if (const auto taken = factoryNameTaken (preset.name, preset.category); taken.isNotEmpty())
        return { std::nullopt, taken };

    // A match is overwritten in the file it came from, even if that file is named differently, so
    // no second file for the same preset appears.
    if (const auto there = existing (preset.name, preset.category))
    {
        if (! replace)
            return { std::nullopt, "A preset named " + quoted (preset.name) + " is already in " + preset.category + " ("
                                       + there->file.getFileName() + ")." };
        return writeTo (there->file, std::move (preset), failed);
    }

    juce::String whyNot;
    const auto target = PresetFiles::placeFor (folder, preset.name, preset.category, whyNot);
    if (! target.has_value())
        return { std::nullopt, "Could not " + failed + ": " + whyNot + "." };
    // No preset of this name and category was listed, so whatever sits at this path is something
    // else, such as an unreadable file or a preset whose stored name differs. It is refused even
    // when `replace` is true.
    if (target->exists())
        return { std::nullopt, "Could not " + failed + ": " + target->getFullPathName() + " is already there and is not that preset." };
    return writeTo (*target, std::move (preset), failed);
}

UserPresets::Outcome UserPresets::save (const Preset& current, const juce::XmlElement& sound)
{
    if (current.factory)
        return { std::nullopt, "Factory presets cannot be overwritten: use Save As." };
    if (current.file == juce::File())
        return { std::nullopt, "Could not save " + quoted (current.name) + ": it has no file in " + folder.getFullPathName() + "." };
    // Name, category and file stay as they are, so the clash checks of saveAs are not needed.
    Preset preset = current;
    preset.sound = sound;
    return writeTo (current.file, std::move (preset), "save " + quoted (current.name));
}

UserPresets::Outcome UserPresets::rename (const Preset& current, const juce::String& newName)
{
    if (current.factory)
        return { std::nullopt, "Factory presets cannot be renamed." };
    const auto failed = "rename " + quoted (current.name);
    juce::String whyNot;
    // Starts from the file and not from `current`, which may come without its sound, as the
    // records in PresetSelection do.
    auto saved = PresetFiles::read (current.file, whyNot);
    if (! saved.has_value())
        return { std::nullopt, "Could not " + failed + ": " + whyNot + "." };

    Preset renamed = *saved;
    renamed.name = newName.trim();
    // The new file stays in the old one's folder, so the category is kept from `current` as well.
    renamed.category = current.category;
    // Nothing to write: without this return, the unchanged name could be refused further down
    // because its own file exists.
    if (renamed.name == current.name)
        return { renamed, {} };
    if (const auto taken = factoryNameTaken (renamed.name, renamed.category); taken.isNotEmpty())
        return { std::nullopt, taken };
    // Finding the very file being renamed is no clash.
    if (const auto there = existing (renamed.name, renamed.category); there.has_value() && there->file != current.file)
        return { std::nullopt, "A preset named " + quoted (renamed.name) + " is already in " + renamed.category + " ("
                                   + there->file.getFileName() + ")." };

    const auto fileName = PresetFiles::fileNameFor (renamed.name, whyNot);
    if (fileName.isEmpty())
        return { std::nullopt, "Could not " + failed + ": " + whyNot + "." };
    const auto target = current.file.getSiblingFile (fileName + PresetFiles::extension);
    if (target.exists())
        return { std::nullopt, "Could not " + failed + ": " + target.getFullPathName() + " is already there." };

    // Written first and deleted second: a failure between the two leaves two files rather than
    // none.
    auto outcome = writeTo (target, std::move (renamed), failed);
    if (outcome.preset.has_value() && ! current.file.deleteFile())
    {
        // The old file could not go, so the new one is taken back to avoid leaving the preset
        // under both names.
        target.deleteFile();
        return { std::nullopt, "Could not " + failed + ": " + current.file.getFullPathName() + " cannot be removed." };
    }
    return outcome;
}

juce::String UserPresets::remove (const Preset& current)
{
    if (current.factory)
        return "Factory presets cannot be deleted.";
    // Dropped before the attempt, so the next listing() reads the folder whether or not the
    // deletion works.
    haveListing = false;
    if (! current.file.deleteFile())
        return "Could not delete " + quoted (current.name) + ": " + current.file.getFullPathName() + " cannot be removed.";
    return {};
}
