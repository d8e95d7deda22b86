// The LV2 bundle, hosted through JUCE's LV2 hosting as an LV2 host loads it: by its URI from a
// folder on the LV2 search path. It must answer like the VST3 bundle built from the same code.
#include "HostedBundle.h"
#include "AllocationCounter.h"
#include "TestArguments.h"

#include "lv2/ForeignCopyNotice.h"
#include "processor/MirvaneProcessor.h"

#include "HostWindow.h"
#include "LoadedLibraries.h"

#include <gtest/gtest.h>

#include <map>


namespace
{
constexpr const char* pluginUri = "https://ostrale.audio/plugins/mirvane";

juce::String lv2BundlePath()
{
    const auto& args = testArguments();
    return args.size() < 2 ? juce::String()
                           : juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (args[1])).getFullPathName();
}

constexpr const char* lv2Library = "libMirvane.so";

// The plug-in as an LV2 host finds it: by its URI, in the build's folder and then `laterFolders`.
std::unique_ptr<juce::AudioPluginInstance> findAndLoadLv2 (const juce::StringArray& laterFolders = {})
{
    juce::LV2PluginFormat format;
    juce::FileSearchPath folders (juce::File (lv2BundlePath()).getParentDirectory().getFullPathName());
    for (const auto& folder : laterFolders)
        folders.add (juce::File (folder));
    format.searchPathsForPlugins (folders, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, pluginUri);
    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected the plug-in " << pluginUri << " in " << lv2BundlePath() << ", found " << types.size();
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}

// JUCE's LV2 hosting always reads the default LV2 folders too (~/.lv2 among them, which the
// test command points at an empty home), and with two copies of one URI on its path a host may
// take either copy's library: an installed copy would quietly be tested instead of the
// build's. So every load checks which library it got, and stops the test at once when it is
// not the build's.
std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    auto instance = findAndLoadLv2();
    if (const auto strays = loadedOutside (lv2Library, juce::File (lv2BundlePath())); ! strays.isEmpty())
    {
        ADD_FAILURE() << "the LV2 host loaded a copy of Mirvane that is not the build's: "
                      << strays.joinIntoString (", ") << " (the build's is in " << lv2BundlePath() << ")";
        return nullptr;
    }
    return instance;
}

// Sets the same plain settings on any hosted instance through its parameters, by name.
void setByName (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    const int index = parameterIndex (instance, name);
    ASSERT_GE (index, 0) << name;
    instance.getParameters()[index]->setValueNotifyingHost (normalised);
}

juce::AudioBuffer<float> impulseThrough (juce::AudioPluginInstance& instance, int length)
{
    // Free time of 100 ms (of 1..8000 ms on a skewed range, so set through its own text),
    // Digital, wet only.
    setByName (instance, "Sync", 0.0f);
    setByName (instance, "Mode", 1.0f);
    setByName (instance, "Mix", 1.0f);
    auto* time = instance.getParameters()[parameterIndex (instance, "Delay L")];
    time->setValueNotifyingHost (time->getValueForText ("100"));
    return playImpulse (instance, 48000.0, length);
}

} // namespace

// The bundle's own description, as every LV2 host reads it: the 102 parameters in host order,
// with the processor's names, ranges, defaults and units. (JUCE's LV2 hosting lists parameters sorted
// by URI, so their order is read here from the description itself.)
TEST (Lv2Bundle, PublishesTheParametersInOrderWithTheirRangesAndDefaults)
{
    const auto description = juce::File (lv2BundlePath()).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (description.isNotEmpty());

    MirvaneProcessor reference;
    const auto& params = reference.getParameters();
    ASSERT_EQ (params.size(), 102);
    int searchFrom = 0;
    for (auto* p : params)
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto heading = "plug:" + parameter.getParameterID() + "\n\ta lv2:Parameter ;";
        const int at = description.indexOf (searchFrom, heading);
        ASSERT_GE (at, 0) << parameter.getParameterID() << " is missing or out of order";
        const auto entry = description.substring (at, description.indexOf (at, " .\n"));
        searchFrom = at + 1;

        const auto field = [&] (const char* name) { return entry.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf (";", false, false).trim(); };
        EXPECT_EQ (field ("rdfs:label"), "\"" + parameter.getName (128) + "\"");
        const auto& range = parameter.getNormalisableRange();
        // The description carries six significant digits.
        const double defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
        EXPECT_NEAR (field ("lv2:default").getDoubleValue(), defaultValue, std::max (1.0e-3, 1.0e-5 * defaultValue))
            << parameter.getParameterID();
        EXPECT_NEAR (field ("lv2:minimum").getDoubleValue(), range.start, 1.0e-6) << parameter.getParameterID();
        EXPECT_NEAR (entry.fromFirstOccurrenceOf ("lv2:maximum", false, false).trim().getDoubleValue(), range.end, 1.0e-3)
            << parameter.getParameterID();
        // A unit where the label is one of LV2's own.
        const std::map<juce::String, juce::String> units { { "Hz", "hz" }, { "ms", "ms" }, { "dB", "db" }, { "%", "pc" },
                                                           { "BPM", "bpm" }, { "ct", "cent" }, { juce::String::fromUTF8 ("\xc2\xb0"), "degree" } };
        const auto unit = units.find (parameter.getLabel());
        EXPECT_EQ (entry.fromFirstOccurrenceOf ("units:unit", false, false).trim(), unit != units.end() ? "units:" + unit->second : juce::String())
            << parameter.getParameterID();
    }
}

TEST (Lv2Bundle, LoadsUnderItsUriLikeTheVst3)
{
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    EXPECT_EQ (lv2->getPluginDescription().fileOrIdentifier, pluginUri);
    EXPECT_EQ (lv2->getName(), "Mirvane");
    EXPECT_EQ (lv2->getLatencySamples(), 0);

    // The same parameters (each wrapper adds its own bypass).
    auto vst3 = loadBundle();
    ASSERT_NE (vst3, nullptr);
    juce::StringArray lv2Names, vst3Names;
    for (auto* p : lv2->getParameters())
        lv2Names.add (p->getName (128));
    for (auto* p : vst3->getParameters())
        vst3Names.add (p->getName (128));
    lv2Names.sort (false);
    vst3Names.sort (false);
    EXPECT_EQ (lv2Names, vst3Names);
}

// The same impulse and settings through both bundles give the same repeats. LV2 carries
// parameters as plain values, so a normalised setting can come back rounded in its last bit:
// the delay then differs by a hair, hence a tolerance of 1e-5 rather than bit identity.
TEST (Lv2Bundle, PlaysLikeTheVst3)
{
    auto lv2 = loadLv2();
    auto vst3 = loadBundle();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);
    const auto a = impulseThrough (*lv2, 24000);
    const auto b = impulseThrough (*vst3, 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1.0e-5f) << "channel " << c << " sample " << i;
    EXPECT_GT (a.getMagnitude (0, 4800, 1), 0.1f) << "the first repeat, 100 ms on";
}

TEST (Lv2Bundle, StateSavedByTheLv2LoadsBackToTheSameBytes)
{
    auto first = loadLv2();
    ASSERT_NE (first, nullptr);
    setByName (*first, "Mix", 0.8f);
    setByName (*first, "Repeats L", 0.5f);
    // LV2 parameter changes reach the plug-in with the next block it runs.
    first->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    first->processBlock (block, midi);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = loadLv2();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (saved, again);
    // The host learns the loaded values from the plug-in as it runs.
    second->prepareToPlay (48000.0, 512);
    second->processBlock (block, midi);
    EXPECT_NEAR (second->getParameters()[parameterIndex (*second, "Mix")]->getValue(), 0.8f, 1.0e-6f);
}

// The state block the VST3 checks use (a flat drawn curve among it), handed to the LV2 through
// LV2's state extension: the same four exact copies as through the VST3.
TEST (Lv2Bundle, TheVst3sStateGivesTheSameExactRepeats)
{
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    juce::MemoryBlock hostState;
    lv2->getStateInformation (hostState);
    const auto turtle = hostState.toString();
    const juce::String key = ":StateString> \"";
    const int start = turtle.indexOf (key) + key.length();
    ASSERT_GE (start, key.length());
    const int end = turtle.indexOf (start, "\"");

    const auto state = stateWith ({ { "sync", 0 }, { "timeL", 100 }, { "repeatsL", 4 }, { "mode", 2 }, { "mix", 100 } });
    const auto withState = turtle.substring (0, start) + state.toBase64Encoding() + turtle.substring (end);
    lv2->setStateInformation (withState.toRawUTF8(), (int) withState.getNumBytesAsUTF8());

    const auto audio = playImpulse (*lv2, 48000.0, 4800 * 5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const bool onRepeat = i > 0 && i % 4800 == 0;
            ASSERT_EQ (audio.getSample (c, i), onRepeat ? 1.0f : 0.0f) << "channel " << c << " sample " << i;
        }
}

// The LV2's run callback, reached through JUCE's LV2 hosting, neither allocates nor locks
// memory on the audio thread, also while a parameter moves and pitched repeats start.
TEST (Lv2Bundle, RunAllocatesNothing)
{
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    lv2->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (3);
    const auto play = [&] (int blocks)
    {
        long allocated = 0;
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            if (block % 10 == 0)
                setByName (*lv2, "Mix", (float) (block % 100) / 100.0f);
            AllocationCounter allocations;
            lv2->processBlock (buffer, midi);
            allocated += allocations.count();
        }
        return allocated;
    };
    play (5);  // the host's own first-block set-up
#if ! MIRVANE_SANITIZED
    EXPECT_EQ (play (200), 0);
#endif
    lv2->releaseResources();
}

// The LV2's X11 UI is the same editor, opened in a window as an LV2 host opens it.
TEST (Lv2Bundle, OpensTheEditor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run";
    ignoreXErrors();
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    ASSERT_TRUE (lv2->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (lv2->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pump (300);
        EXPECT_EQ (editor->getWidth(), 920);
        EXPECT_EQ (editor->getHeight(), 750);
    }
    editor.reset();
    pump (50);
}

// Users end up with two copies of one URI (an old build in ~/.lv2, a newer one elsewhere on
// the path). With a second copy beside the build's, JUCE's LV2 hosting takes the plug-in's
// library from one copy and the window's from the other. The build's window then shows which
// copy to remove instead of the editor, and never touches the other copy's instance; when one
// library serves both, the editor opens as usual. Either way nothing hangs.
TEST (Lv2TwoCopies, TheEditorOpensOrSaysWhichCopyToRemove)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run";
    ignoreXErrors();
    const juce::TemporaryFile folder;
    const auto otherFolder = folder.getFile();
    ASSERT_TRUE (otherFolder.createDirectory());
    ASSERT_TRUE (juce::File (lv2BundlePath()).copyDirectoryTo (otherFolder.getChildFile ("Mirvane.lv2")));

    auto lv2 = findAndLoadLv2 ({ otherFolder.getFullPathName() });
    ASSERT_NE (lv2, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (lv2->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pump (300);
        const ForeignCopyNotice notice ({}, {});
        const auto size = editor->getLocalBounds();
        const bool showsNotice = size == notice.getLocalBounds();
        EXPECT_TRUE (showsNotice || size == juce::Rectangle<int> (920, 750)) << size.toString().toStdString();
        std::cout << "copies loaded: " << loadedLibraries (lv2Library).joinIntoString (", ")
                  << (showsNotice ? "; the window shows which copy to remove\n" : "; the editor opened\n");
    }
    editor.reset();
    lv2.reset();
    pump (50);
    otherFolder.deleteRecursively();
}
