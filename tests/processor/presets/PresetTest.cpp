#include "ProcessorHarness.h"
#include "processor/presets/FactoryBank.h"
#include "processor/presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
juce::MemoryBlock stateOf (MirvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A short plucked phrase (three decaying notes) and a drum hit (a burst of noise), then silence.
juce::AudioBuffer<float> phraseAndHit (double rate, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    juce::Random random (7);
    const double notes[] { 220.0, 330.0, 440.0 };
    for (int n = 0; n < 3; ++n)
        for (int i = 0; i < (int) (0.25 * rate); ++i)
        {
            const int at = n * (int) (0.2 * rate) + i;
            const float v = 0.4f * (float) (std::exp (-i / (0.08 * rate)) * std::sin (2.0 * juce::MathConstants<double>::pi * notes[n] * i / rate));
            for (int c = 0; c < 2; ++c)
                audio.addSample (c, at, v);
        }
    for (int i = 0; i < (int) (0.05 * rate); ++i)
        for (int c = 0; c < 2; ++c)
            audio.addSample (c, (int) (0.7 * rate) + i, 0.5f * (random.nextFloat() * 2.0f - 1.0f) * (float) std::exp (-i / (0.01 * rate)));
    return audio;
}

bool curveIsOneOfTheFour (const juce::XmlElement& sound)
{
    for (int p = 0; p < 4; ++p)
    {
        juce::StringArray points;
        for (float v : makeCurvePreset ((CurvePreset) p))
            points.add (juce::String (v, 5));
        if (sound.getStringAttribute ("curve") == points.joinIntoString (","))
            return true;
    }
    return false;
}

bool hasPitchSteps (const juce::XmlElement& sound)
{
    for (const auto& step : juce::StringArray::fromTokens (sound.getStringAttribute ("pitch"), ",", ""))
        if (step.getIntValue() != 0)
            return true;
    return false;
}
} // namespace

// The bank in order (a pinned list, so a change to it is deliberate), six categories, at least
// eight drawn level curves that are none of the four curve buttons, at least eight with pitch steps.
TEST (FactoryBank, IsATourOfTheInstrument)
{
    const juce::StringArray expected {
        "Echoes/Clean Quarters", "Echoes/Dotted Eighths", "Echoes/Slapback", "Echoes/Long Fade",
        "Rhythm/Gate Trio", "Rhythm/Skipping Stone", "Rhythm/Clave Echo", "Rhythm/Stutter Burst",
        "Swells/Rising Tail", "Swells/Bloom", "Swells/Reverse Swell", "Swells/Breathing",
        "Space/Ping Pong Eighths", "Space/Wide Spread", "Space/Short Room", "Space/Ducked Vocal",
        "Pitch/Semitone Stairs Up", "Pitch/Semitone Stairs Down", "Pitch/Fifths Climb", "Pitch/Octave Cascade", "Pitch/Shimmer Octaves",
        "Character/Tape Dub", "Character/Analog Throw", "Character/Chorused Tail", "Character/Telephone", "Character/Lo-Fi Tail",
    };
    juce::StringArray names;
    std::set<juce::String> categories;
    int drawn = 0, pitched = 0;
    for (const auto& preset : factoryPresets())
    {
        names.add (preset.category + "/" + preset.name);
        categories.insert (preset.category);
        drawn += curveIsOneOfTheFour (preset.sound) ? 0 : 1;
        pitched += hasPitchSteps (preset.sound) ? 1 : 0;
        EXPECT_TRUE (preset.factory);
    }
    EXPECT_EQ (names, expected);
    EXPECT_EQ (categories.size(), 6u);
    EXPECT_GE (drawn, 8);
    EXPECT_GE (pitched, 8);
}

// Every factory sound through the real processor: finite, at most 3 dB above the input's peak,
// and repeats still sounding after the input has stopped.
TEST (FactoryBank, EverySoundPlaysCleanAndRings)
{
    constexpr double rate = 48000.0;
    const auto input = phraseAndHit (rate, (int) (2.5 * rate));
    const float inputPeak = input.getMagnitude (0, input.getNumSamples());
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        ProcessorHarness h (rate, 512);
        h.processor->setPlayHead (nullptr);
        ASSERT_TRUE (h.processor->loadPreset (preset.sound, preset.name).isEmpty());
        const auto output = h.run (input);
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                finite = finite && std::isfinite (output.getSample (c, i));
        ASSERT_TRUE (finite);
        EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), inputPeak * juce::Decibels::decibelsToGain (3.0f));
        // The input is silent from 0.75 s on; the repeats go on.
        const int tailStart = (int) (0.8 * rate);
        EXPECT_GT (output.getMagnitude (0, tailStart, output.getNumSamples() - tailStart), juce::Decibels::decibelsToGain (-40.0f));
    }
}

// A sound saved as a user preset and loaded back gives the same state; loading is one undo
// step; "keep mix" leaves MIX alone; a parameter the preset does not name takes its default.
TEST (UserPresets, SaveListAndLoadRoundTrip)
{
    const juce::TemporaryFile folder;
    ProcessorHarness h (48000.0, 512, 2, false);
    h.set ("mix", 61.0f);
    h.set ("repeatsL", 23.0f);
    LevelCurve curve;
    curve.fill (0.4f);
    h.processor->setCurve (curve.data(), 0);
    const auto saved = stateOf (*h.processor);

    Preset preset;
    preset.name = "My Sound";
    preset.category = "Mine";
    preset.sound = *h.processor->stateXml();
    juce::File written;
    ASSERT_EQ (PresetFiles::write (folder.getFile(), preset, false, written), "");
    EXPECT_EQ (written, folder.getFile().getChildFile ("Mine/My Sound.mirvanepreset"));

    const auto listing = PresetFiles::list (folder.getFile());
    ASSERT_EQ (listing.presets.size(), 1u);
    EXPECT_TRUE (listing.unreadable.isEmpty());

    ProcessorHarness other (48000.0, 512, 2, false);
    other.set ("drive", 80.0f);
    ASSERT_EQ (other.processor->loadPreset (listing.presets[0].sound, "My Sound"), "");
    EXPECT_EQ (stateOf (*other.processor), saved);
    EXPECT_EQ (other.processor->history.undoName(), "My Sound");
    other.processor->history.undo();
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("drive")->load(), 80.0f);

    other.set ("mix", 12.0f);
    ASSERT_EQ (other.processor->loadPreset (factoryPresets()[0].sound, "Clean Quarters", true), "");
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("mix")->load(), 12.0f);
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("drive")->load(), 0.0f) << "not named: its default";
}

// Bad input: names that are no file names, damaged and foreign files, a preset already there.
TEST (UserPresets, BadInputIsHandledWithoutLoss)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile();
    struct Name
    {
        juce::String typed, file;
    };
    const Name names[] = {
        { "a/b\\c", "a_b_c" }, { "..", "_.." }, { "Tab\there", "Tab_here" }, { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 100) },
    };
    for (const auto& n : names)
    {
        Preset preset;
        preset.name = n.typed;
        preset.category = "../Up";
        juce::File written;
        ASSERT_EQ (PresetFiles::write (root, preset, false, written), "") << n.typed;
        EXPECT_EQ (written.getFileName(), n.file + PresetFiles::extension);
        EXPECT_TRUE (written.isAChildOf (root)) << written.getFullPathName();
        juce::String whyNot;
        EXPECT_EQ (PresetFiles::read (written, whyNot)->name, n.typed) << "shown as typed";
        EXPECT_NE (PresetFiles::write (root, preset, false, written), "") << "asks before replacing";
        EXPECT_EQ (PresetFiles::write (root, preset, true, written), "");
    }

    root.getChildFile ("Bad").createDirectory();
    root.getChildFile ("Bad/Damaged.mirvanepreset").replaceWithText ("<MirvanePreset name=\"x\" version=\"1\"><Mirv");
    root.getChildFile ("Bad/Foreign.mirvanepreset").replaceWithText ("<SomethingElse/>");
    root.getChildFile ("Bad/Future.mirvanepreset").replaceWithText ("<MirvanePreset name=\"x\" version=\"9\"><Mirvane/></MirvanePreset>");
    const auto listing = PresetFiles::list (root);
    EXPECT_EQ (listing.presets.size(), 4u);
    EXPECT_EQ (listing.unreadable.size(), 3);

    // A category folder that cannot be made (a file stands in its place): a message, nothing written.
    root.getChildFile ("Blocked").replaceWithText ("not a folder");
    Preset blocked;
    blocked.name = "Nope";
    blocked.category = "Blocked";
    juce::File written;
    EXPECT_NE (PresetFiles::write (root, blocked, false, written), "");
    EXPECT_EQ (PresetFiles::list (root).presets.size(), 4u);
}

// The user's folder follows XDG_DATA_HOME, ~/.local/share when it is unset or not absolute.
TEST (UserPresets, FolderFollowsXdgDataHome)
{
    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    setenv ("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ (PresetFiles::userFolder().getFullPathName(), "/tmp/xdg-data/Mirvane/Presets");
    setenv ("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ (PresetFiles::userFolder(), home.getChildFile (".local/share/Mirvane/Presets"));
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (PresetFiles::userFolder(), home.getChildFile (".local/share/Mirvane/Presets"));
    if (old.isNotEmpty())
        setenv ("XDG_DATA_HOME", old.toRawUTF8(), 1);
}

// The project keeps the preset's name, its mark and both A/B slots: a state saved, loaded into a
// fresh instance and saved again is the same block; older readers' parameters never see them; a
// damaged slot leaves the playing sound whole and B unvisited.
TEST (ProjectState, KeepsThePresetAndBothSlots)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    const auto& bank = factoryPresets();
    ASSERT_EQ (h.processor->presets.load (bank[2]), "");
    ASSERT_EQ (h.processor->slots.switchTo (SoundSlots::b), "");
    ASSERT_EQ (h.processor->presets.load (bank[5]), "");
    h.set ("drive", 44.0f);
    const auto saved = stateOf (*h.processor);

    ProcessorHarness reopened (48000.0, 512, 2, false);
    reopened.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (*reopened.processor), saved) << "byte for byte";
    auto& p = *reopened.processor;
    EXPECT_FALSE (p.apvts.state.hasProperty ("presetName") || p.apvts.state.hasProperty ("abOther"));
    EXPECT_EQ (p.slots.active(), SoundSlots::b);
    ASSERT_TRUE (p.presets.current().has_value());
    EXPECT_EQ (p.presets.current()->name, bank[5].name);
    EXPECT_TRUE (p.presets.modified());
    EXPECT_EQ (p.apvts.getRawParameterValue ("drive")->load(), 44.0f);

    ASSERT_EQ (p.slots.switchTo (SoundSlots::a), "");
    EXPECT_EQ (p.presets.current()->name, bank[2].name);
    EXPECT_FALSE (p.presets.modified()) << "A was left as loaded";
    EXPECT_EQ (p.history.undoName(), "Switch to A");
    ASSERT_EQ (p.slots.switchTo (SoundSlots::b), "");
    EXPECT_EQ (p.apvts.getRawParameterValue ("drive")->load(), 44.0f);

    const struct
    {
        const char* other;
        const char* why;
    } damaged[] = { { "<Mirvane", "cut short" }, { "<Other/>", "foreign" }, { "", "empty" } };
    for (const auto& c : damaged)
    {
        auto xml = h.processor->stateXml();
        xml->setAttribute ("abOther", c.other);
        ProcessorHarness fresh (48000.0, 512, 2, false);
        ASSERT_EQ (fresh.processor->loadStateXml (*xml), "") << c.why;
        EXPECT_EQ (fresh.processor->apvts.getRawParameterValue ("drive")->load(), 44.0f) << c.why;
        EXPECT_EQ (fresh.processor->slots.active(), SoundSlots::a) << c.why;
        ASSERT_EQ (fresh.processor->slots.switchTo (SoundSlots::b), "") << c.why;
        EXPECT_EQ (fresh.processor->apvts.getRawParameterValue ("drive")->load(), 44.0f) << c.why << ": an unvisited slot copies";
    }
}
