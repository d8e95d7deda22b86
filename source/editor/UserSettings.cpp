/*
 * Reads and writes the picked window size in the user's XML settings file. Both directions go
 * through readSettings and findValue, and nothing is cached, so each call sees the file as it is
 * then. Problems come back as text for the user, never as an exception thrown here; a read that
 * fails still gives a usable step of 1.0.
 */
#include "UserSettings.h"

#include "WindowScale.h"
#include "processor/XdgFolders.h"
#include "processor/files/BoundedRead.h"
#include "processor/files/NumberText.h"
#include "processor/files/WholeFileWrite.h"
#include "processor/files/XmlGate.h"

namespace UserSettings
{
namespace
{
// The file is a JUCE properties file in XML: <PROPERTIES><VALUE name="..." val="..."/>...
const char* const rootTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const scaleKey = "uiScale";
constexpr juce::int64 largestFile = 64 * 1024;

// The settings as read, or why they cannot be.
std::unique_ptr<juce::XmlElement> readSettings (const juce::File& settings, juce::String& whyNot)
{
    const auto text = readBoundedText (settings, largestFile, whyNot);
    if (! text.has_value())
        return {};
    auto xml = XmlGate::parse (*text, whyNot, { 4, 1000 });
    // A failed parse skips this test and returns null below, so callers check one result for every
    // kind of failure.
    if (xml != nullptr && ! xml->hasTagName (rootTag))
    {
        whyNot = "it is not a settings file";
        return {};
    }
    return xml;
}

// The first match wins. The element still belongs to `settings`, so the pointer is good only while
// that tree lives.
juce::XmlElement* findValue (juce::XmlElement& settings, const char* key)
{
    for (auto* value : settings.getChildWithTagNameIterator (valueTag))
        if (value->getStringAttribute ("name") == key)
            return value;
    return nullptr;
}
} // namespace

juce::File file()
{
    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("Mirvane").getChildFile ("Mirvane.settings");
}

WindowSize readWindowSize()
{
    const auto settings = file();
    // No file is the normal first run: the default size, with no problem to report.
    if (! settings.exists())
        return {};
    juce::String whyNot;
    auto xml = readSettings (settings, whyNot);
    if (xml == nullptr)
        return { 1.0f, settings.getFullPathName() + " cannot be read: " + whyNot };

    const auto* value = findValue (*xml, scaleKey);
    if (value == nullptr)
        return {};
    const auto text = value->getStringAttribute ("val").trim();
    // 0 stands for an unreadable number; it is not a step, so the test below refuses it.
    const auto step = (float) NumberText::readOr (text, 0.0);
    // The character test refuses signs, exponents and trailing words, so "1e0" fails although it
    // equals a step. The quoted text is cut to 20 characters to keep the message short.
    if (! text.containsOnly ("0123456789.") || ! WindowScale::isStep (step))
        return { 1.0f, "the window size \"" + text.substring (0, 20) + "\" in " + settings.getFullPathName() + " is not one of the sizes" };
    return { step, {} };
}

// Whatever else a readable file holds is kept; an unreadable one is replaced.
juce::String writeWindowSize (float step)
{
    const auto settings = file();
    if (! settings.getParentDirectory().createDirectory())
        return "cannot make " + settings.getParentDirectory().getFullPathName();
    juce::String ignored;
    // The reason is dropped because a damaged file is about to be replaced by a fresh tree.
    auto xml = settings.existsAsFile() ? readSettings (settings, ignored) : nullptr;
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (rootTag);
    auto* value = findValue (*xml, scaleKey);
    if (value == nullptr)
    {
        value = xml->createNewChildElement (valueTag);
        value->setAttribute ("name", scaleKey);
    }
    // Two decimals hold every step exactly (0.75, 1.25), so readWindowSize finds the same step
    // again.
    value->setAttribute ("val", juce::String (step, 2));
    if (const auto problem = WholeFileWrite::write (settings, xml->toString()); problem.isNotEmpty())
        return "cannot write " + settings.getFullPathName() + ": " + problem;
    return {};
}
} // namespace UserSettings
