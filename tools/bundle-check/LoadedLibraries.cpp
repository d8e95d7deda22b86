/*
 * Finds the copies of a library this process has loaded by walking the dynamic loader's own list,
 * then keeps those outside a given bundle.
 */
#include "LoadedLibraries.h"

#include <link.h>

namespace
{
int collect (dl_phdr_info* info, size_t, void* data)
{
    auto& [fileName, paths] = *static_cast<std::pair<juce::String, juce::StringArray>*> (data);
    // Only absolute paths count, which also skips the main program's empty name.
    if (info->dlpi_name != nullptr && *info->dlpi_name == '/' && juce::File (info->dlpi_name).getFileName() == fileName)
        paths.add (info->dlpi_name);
    // Zero keeps the walk going, so that every copy is collected.
    return 0;
}
} // namespace

juce::StringArray loadedLibraries (const juce::String& fileName)
{
    std::pair<juce::String, juce::StringArray> found { fileName, {} };
    dl_iterate_phdr (collect, &found);
    return found.second;
}

juce::StringArray loadedOutside (const juce::String& fileName, const juce::File& bundle)
{
    juce::StringArray outside;
    for (const auto& path : loadedLibraries (fileName))
        if (! juce::File (path).isAChildOf (bundle))
            outside.add (path);
    return outside;
}
