/*
 * Reads and writes the picked window size as one key in an XML properties file. Both directions
 * start from file() and open the file anew, so nothing is cached between calls, and problems come
 * back as text beside a usable value.
 */
#include "UserSettings.h"

#include "WindowScale.h"
#include "processor/XdgFolders.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace UserSettings
{
namespace
{
const char* const scaleKey = "uiScale";

juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;  // written when told, never from a timer
    return options;
}
} // namespace

juce::File file()
{
    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("Mirvane").getChildFile ("Mirvane.settings");
}

WindowSize readWindowSize()
{
    const auto settings = file();
    if (! settings.existsAsFile())
        return {};
    // A properties file reads a damaged document as an empty one: parse it first to say so.
    if (juce::XmlDocument::parse (settings) == nullptr)
        return { 1.0f, settings.getFullPathName() + " cannot be read" };

    const juce::PropertiesFile properties (settings, xmlOptions());
    if (! properties.containsKey (scaleKey))
        return {};
    const auto text = properties.getValue (scaleKey).trim();
    const float value = text.getFloatValue();
    // getFloatValue() stops at the first character it cannot use, so "1.25x" would pass as 1.25;
    // the character test catches that.
    if (! text.containsOnly ("0123456789.") || ! WindowScale::isStep (value))
        return { 1.0f, "the window size \"" + text + "\" in " + settings.getFullPathName() + " is not one of the sizes" };
    return { value, {} };
}

juce::String writeWindowSize (float step)
{
    const auto settings = file();
    if (! settings.getParentDirectory().createDirectory())
        return "cannot make " + settings.getParentDirectory().getFullPathName();
    // Opening the file loads what it already holds, so other keys survive the save.
    juce::PropertiesFile properties (settings, xmlOptions());
    // Two decimals hold each step exactly as listed, such as 0.75 or 1.25, so isStep() accepts it
    // when read back.
    properties.setValue (scaleKey, juce::String (step, 2));
    if (! properties.save())
        return "cannot write " + settings.getFullPathName();
    return {};
}
} // namespace UserSettings
