/*
 * Finds out which copies of this library are loaded in the process and builds a notice that names
 * them. forThisProcess first pins the library in memory, then takes the list of folders, whose
 * first entry is this copy's own, and passes the paths to the constructor. The constructor
 * composes both texts once, and paint only lays them out.
 */
#include "ForeignCopyNotice.h"

#include "look/JuceCompat.h"
#include "look/Palette.h"

#include <dlfcn.h>
#include <link.h>

namespace
{
constexpr int noticeWidth = 560, noticeHeight = 150, margin = 20;

juce::File thisLibrary()
{
    Dl_info info {};
    // dladdr tells which loaded file contains the given address, here that of a function in this
    // library. On failure the result is an empty File.
    if (dladdr (reinterpret_cast<const void*> (&loadedCopiesOfThisLibrary), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return juce::File (info.dli_fname);
}

int collectSameName (dl_phdr_info* info, size_t, void* data)
{
    auto& found = *static_cast<std::pair<juce::String, juce::StringArray>*> (data);
    // Only entries with an absolute path are considered; the main program, for one, is usually
    // listed with an empty name.
    if (info->dlpi_name != nullptr && *info->dlpi_name == '/')
    {
        const juce::File library (info->dlpi_name);
        if (library.getFileName() == found.first)
            found.second.addIfNotAlreadyThere (library.getParentDirectory().getFullPathName());
    }
    // A nonzero result would end the walk before every library was seen.
    return 0;
}

// This library was loaded for its window alone, so the host unloads it when the window
// closes, while JUCE's threads in it may still run: it stays loaded for the process's life.
void keepThisLibraryLoaded()
{
    const auto own = thisLibrary();
    // RTLD_NOLOAD loads nothing new: it finds the copy already in memory, and RTLD_NODELETE is
    // added to that one.
    if (own.existsAsFile())
        dlopen (own.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

juce::StringArray loadedCopiesOfThisLibrary()
{
    const auto own = thisLibrary();
    std::pair<juce::String, juce::StringArray> found { own.getFileName(), {} };
    dl_iterate_phdr (collectSameName, &found);

    auto& copies = found.second;
    const auto ownFolder = own.getParentDirectory().getFullPathName();
    // Removing and reinserting puts this copy first whatever the load order: found as /a, /b with
    // this one in /b, the list becomes /b, /a. Callers rely on index 0 being this copy.
    copies.removeString (ownFolder);
    copies.insert (0, ownFolder);
    return copies;
}

ForeignCopyNotice::ForeignCopyNotice (const juce::String& otherCopy, const juce::String& thisCopy)
    : headline (otherCopy.isEmpty() ? "Another copy of Mirvane is installed: remove one of them"
                                    : "Another copy of Mirvane is installed at " + otherCopy + ": remove one of them"),
      detail ("The host paired this window, from " + thisCopy
              + ", with the sound of the other copy, so it cannot be shown. Remove one copy and reopen the project.")
{
    setSize (noticeWidth, noticeHeight);
}

std::unique_ptr<ForeignCopyNotice> ForeignCopyNotice::forThisProcess()
{
    keepThisLibraryLoaded();
    const auto copies = loadedCopiesOfThisLibrary();
    // Only the first other copy is named, even if there are more. With none found the empty string
    // selects the headline without a path.
    return std::make_unique<ForeignCopyNotice> (copies.size() > 1 ? copies[1] : juce::String(), copies[0]);
}

void ForeignCopyNotice::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    auto area = getLocalBounds().reduced (margin);
    g.setColour (Palette::accentTape);
    g.setFont (compat::font (15.0f, juce::Font::bold));
    // Of the 110 px between the margins the headline takes 56, which leaves 54 for the detail.
    g.drawFittedText (headline, area.removeFromTop (56), juce::Justification::topLeft, 3);
    g.setColour (Palette::text);
    g.setFont (compat::font (13.0f));
    g.drawFittedText (detail, area, juce::Justification::topLeft, 4);
}
