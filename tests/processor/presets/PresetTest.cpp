#include "processor/PitchSnap.h"
#include "ProcessorHarness.h"
#include "processor/presets/FactoryBank.h"
#include "processor/presets/PresetFiles.h"
#include "processor/presets/UserPresets.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>
#include <sys/mount.h>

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
bool hasLaneValues (const juce::XmlElement& sound, const char* lane)
{
    for (const auto& value : juce::StringArray::fromTokens (sound.getStringAttribute (lane), ",", ""))
        if (value.getFloatValue() != 0.0f)
            return true;
    return false;
}
} // namespace

// The bank in order (a pinned list, so a change to it is deliberate), eight categories, at least
// eight drawn level curves that are none of the four curve buttons, at least eight with pitch
// steps, and the pan and tone lanes and the MOD section in use.
TEST (FactoryBank, IsATourOfTheInstrument)
{
    const juce::StringArray expected {
        "Echoes/Init", "Echoes/Clean Quarters", "Echoes/Dotted Eighths", "Echoes/Quarter Triplets", "Echoes/Half Throw",
        "Echoes/Whole Throw", "Echoes/Slapback", "Echoes/Doubler", "Echoes/Long Fade",
        "Rhythm/Gate Trio", "Rhythm/Skipping Stone", "Rhythm/Clave Echo", "Rhythm/Stutter Burst",
        "Swells/Rising Tail", "Swells/Bloom", "Swells/Reverse Swell", "Swells/Breathing",
        "Space/Ping Pong Eighths", "Space/Drawn Ping Pong", "Space/Split Dotted", "Space/Wide Spread", "Space/Mono Safe Wide",
        "Space/Short Room", "Space/Ducked Vocal", "Space/Ducked Lead",
        "Pitch/Semitone Stairs Up", "Pitch/Semitone Stairs Down", "Pitch/Fifths Climb", "Pitch/Fourths Fall", "Pitch/Fifths Ladder",
        "Pitch/Octave Cascade",
        "Pitch/Shimmer Octaves",
        "Character/Tape Dub", "Character/Dark Dub", "Character/Analog Throw", "Character/Chorused Tail", "Character/Telephone",
        "Character/Lo-Fi Tail",
        "Drawn/Walk Across", "Drawn/Opening Up", "Drawn/Pendulum", "Drawn/Narrowing Tail", "Drawn/Darkening Dub",
        "Drawn/Telephone Fade", "Drawn/Scattered Taps", "Drawn/Fifths Spiral",
        "Motion/Chorused Slap", "Motion/Seasick Tape", "Motion/Synced Wobble", "Motion/Wide Drifting Tail",
    };

    juce::StringArray names;
    std::set<juce::String> categories;
    int drawn = 0, pitched = 0, panned = 0, toned = 0, moving = 0;
    for (const auto& preset : factoryPresets())
    {
        names.add (preset.category + "/" + preset.name);
        categories.insert (preset.category);
        drawn += curveIsOneOfTheFour (preset.sound) ? 0 : 1;
        pitched += hasPitchSteps (preset.sound) ? 1 : 0;
        panned += hasLaneValues (preset.sound, "pan") || hasLaneValues (preset.sound, "panR") ? 1 : 0;
        toned += hasLaneValues (preset.sound, "tone") ? 1 : 0;
        if (const auto* depth = preset.sound.getChildByAttribute ("id", "modDepth"))
            moving += depth->getDoubleAttribute ("value") > 0.0 ? 1 : 0;
        EXPECT_TRUE (preset.factory);
    }
    EXPECT_EQ (names, expected);
    EXPECT_EQ (categories.size(), 8u);
    EXPECT_GE (drawn, 8);
    EXPECT_GE (pitched, 8);
    EXPECT_GE (panned, 6);
    EXPECT_GE (toned, 5);
    EXPECT_GE (moving, 4);

    // The ladder is drawn snapped to fifths, and loads so.
    MirvaneProcessor processor;
    for (const auto& preset : factoryPresets())
        if (preset.name == "Fifths Ladder")
            ASSERT_EQ (processor.loadPreset (preset), "");
    EXPECT_EQ (processor.pitchSnap(), PitchSnap::octavesAndFifths);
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
        ASSERT_TRUE (h.processor->loadPreset (preset).isEmpty());
        const auto output = h.run (input);
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                finite = finite && std::isfinite (output.getSample (c, i));
        ASSERT_TRUE (finite);
        EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), inputPeak * juce::Decibels::decibelsToGain (3.0f));
        // The input is silent from 0.75 s on; the repeats go on, unless the preset stops by design.
        if (preset.stopsByDesign)
            continue;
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

    UserPresets files (folder.getFile());
    const auto outcome = files.saveAs (*h.processor->soundXml(), "My Sound", "Mine", false);
    ASSERT_EQ (outcome.problem, "");
    EXPECT_EQ (outcome.preset->file, folder.getFile().getChildFile ("Mine/My Sound.mirvanepreset"));

    const auto listing = PresetFiles::list (folder.getFile());
    ASSERT_EQ (listing.presets.size(), 1u);
    EXPECT_TRUE (listing.unreadable.isEmpty());

    ProcessorHarness other (48000.0, 512, 2, false);
    other.set ("drive", 80.0f);
    ASSERT_EQ (other.processor->loadPreset (listing.presets[0]), "");
    EXPECT_EQ (other.processor->soundXml()->toString(), h.processor->soundXml()->toString());
    EXPECT_EQ (other.processor->history.undoName(), "My Sound");
    other.processor->history.undo();
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("drive")->load(), 80.0f);
    EXPECT_EQ (other.processor->presets.current()->name, "Init") << "the name goes with the sound";
    other.processor->history.redo();
    EXPECT_EQ (other.processor->presets.current()->name, "My Sound");
    EXPECT_EQ (stateOf (*h.processor), saved) << "saving changed nothing";

    other.set ("mix", 12.0f);
    other.processor->presets.keepMix = true;
    ASSERT_EQ (other.processor->loadPreset (factoryPresets()[0]), "");
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("mix")->load(), 12.0f);
    EXPECT_EQ (other.processor->apvts.getRawParameterValue ("drive")->load(), 0.0f) << "not named: its default";

    // A damaged drawing gives the plain one, as a missing one does, not the drawing before.
    Preset damaged = listing.presets[0];
    damaged.sound.setAttribute ("curve", "0.5,0.5");
    ASSERT_EQ (other.processor->loadPreset (damaged), "");
    const auto natural = makeCurvePreset (CurvePreset::natural);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < curvePointCount; ++i)
            ASSERT_NEAR (other.processor->getCurve (channel)[(size_t) i], natural[(size_t) i], 1.0e-5f) << channel << ", point " << i;
}

// Every name a user can type has a file of its own inside the folder: the file name holds the
// whole name (escaped where it must be), distinct names never share a file, and a name that no
// file name can hold is refused with the reason.
TEST (UserPresets, EveryNameHasAFileOfItsOwn)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile();
    const auto cjk72 = juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 72);  // 216 bytes
    struct Name
    {
        juce::String typed, file;
    };
    const Name names[] = {
        { "a/b", "a%2Fb" }, { "a\\b", "a%5Cb" }, { "a%2Fb", "a%252Fb" }, { "..", "%2E." }, { "Tab\there", "Tab%09here" },
        { juce::String::repeatedString ("x", 100), juce::String::repeatedString ("x", 100) }, { cjk72, cjk72 },
    };
    std::set<juce::String> files;
    for (const auto& n : names)
    {
        UserPresets presets (root);
        const auto outcome = presets.saveAs (juce::XmlElement ("Mirvane"), n.typed, "../Up", false);
        ASSERT_EQ (outcome.problem, "") << n.typed;
        const auto written = outcome.preset->file;
        EXPECT_EQ (written.getFileName(), n.file + PresetFiles::extension);
        EXPECT_TRUE (written.isAChildOf (root)) << written.getFullPathName();
        EXPECT_TRUE (files.insert (written.getFullPathName()).second) << n.typed << ": a file of its own";
        juce::String whyNot;
        EXPECT_EQ (PresetFiles::read (written, whyNot)->name, n.typed) << "shown as typed";
        EXPECT_NE (presets.saveAs (juce::XmlElement ("Mirvane"), n.typed, "../Up", false).problem, "") << "asks before replacing";
        EXPECT_EQ (presets.saveAs (juce::XmlElement ("Mirvane"), n.typed, "../Up", true).problem, "");
    }
    EXPECT_EQ (PresetFiles::list (root).presets.size(), std::size (names));

    const juce::String refused[] = { "", juce::String::repeatedString ("x", 101), cjk72 + juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 9) };
    for (const auto& name : refused)
    {
        juce::String whyNot;
        EXPECT_EQ (PresetFiles::fileNameFor (name, whyNot), "");
        EXPECT_NE (whyNot, "") << name.length() << " characters";
    }

    // A category folder that cannot be made (a file stands in its place): a message, nothing written.
    root.getChildFile ("Blocked").replaceWithText ("not a folder");
    UserPresets presets (root);
    EXPECT_NE (presets.saveAs (juce::XmlElement ("Mirvane"), "Nope", "Blocked", false).problem, "");
    EXPECT_EQ (PresetFiles::list (root).presets.size(), std::size (names));
}

// A user preset is its file: Save writes back the file it was read from, whatever its name;
// Save As meets a preset of the same name in its own file and says which; Rename writes the new
// file before the old one goes and refuses a name already taken.
TEST (UserPresets, APresetIsItsFile)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile();
    ProcessorHarness h (48000.0, 512, 2, false);
    UserPresets files (root);
    ASSERT_EQ (files.saveAs (*h.processor->soundXml(), "Warm", "User", false).problem, "");
    const auto warm = root.getChildFile ("User/Warm.mirvanepreset");
    const auto copy = root.getChildFile ("User/Warm (copy).mirvanepreset");
    ASSERT_TRUE (warm.copyFileTo (copy));
    const auto warmBytes = warm.loadFileAsString();

    juce::String whyNot;
    const auto loaded = PresetFiles::read (copy, whyNot);
    ASSERT_TRUE (loaded.has_value());
    ASSERT_EQ (h.processor->loadPreset (*loaded), "");
    h.set ("mix", 90.0f);
    ASSERT_EQ (files.save (*h.processor->presets.current(), *h.processor->soundXml()).problem, "");
    EXPECT_EQ (warm.loadFileAsString(), warmBytes) << "the file never loaded is untouched";
    EXPECT_TRUE (copy.loadFileAsString().contains ("\"90.0\"")) << "the loaded file holds the change";

    const auto taken = files.saveAs (*h.processor->soundXml(), "Warm", "User", false).problem;
    EXPECT_TRUE (taken.contains ("Warm.mirvanepreset") || taken.contains ("Warm (copy).mirvanepreset")) << taken;

    ASSERT_EQ (files.saveAs (*h.processor->soundXml(), "Cold", "User", false).problem, "");
    const auto cold = *PresetFiles::read (root.getChildFile ("User/Cold.mirvanepreset"), whyNot);
    EXPECT_NE (files.rename (cold, "Warm").problem, "") << "a name already taken";
    EXPECT_TRUE (root.getChildFile ("User/Cold.mirvanepreset").existsAsFile());
    const auto renamed = files.rename (cold, "Cool");
    ASSERT_EQ (renamed.problem, "");
    EXPECT_FALSE (root.getChildFile ("User/Cold.mirvanepreset").exists());
    EXPECT_EQ (PresetFiles::read (renamed.preset->file, whyNot)->name, "Cool");
}

// A preset that is a link into a shared library is saved through the link: the link stays, the
// shared file holds the new sound. Where the shared folder cannot be written, the save is
// refused with the reason, and the link and its file stay as they were.
TEST (UserPresets, ALinkedPresetIsSavedThroughItsLink)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile().getChildFile ("presets");
    const auto shared = folder.getFile().getChildFile ("shared");
    ASSERT_TRUE (root.getChildFile ("User").createDirectory() && shared.createDirectory());
    ProcessorHarness h (48000.0, 512, 2, false);
    UserPresets files (root);
    ASSERT_EQ (files.saveAs (*h.processor->soundXml(), "Warm", "User", false).problem, "");
    const auto target = shared.getChildFile ("Warm.mirvanepreset");
    ASSERT_TRUE (root.getChildFile ("User/Warm.mirvanepreset").moveFileTo (target));
    const auto link = root.getChildFile ("User/Warm.mirvanepreset");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    const auto saveMix = [&] (float mix)
    {
        juce::String whyNot;
        const auto loaded = PresetFiles::read (link, whyNot);
        EXPECT_TRUE (loaded.has_value()) << whyNot;
        if (! loaded.has_value())
            return juce::String ("unread");
        EXPECT_EQ (h.processor->loadPreset (*loaded), "");
        h.set ("mix", mix);
        return files.save (*h.processor->presets.current(), *h.processor->soundXml()).problem;
    };
    EXPECT_EQ (saveMix (90.0f), "");
    EXPECT_TRUE (link.isSymbolicLink()) << "the link stays a link";
    EXPECT_TRUE (target.loadFileAsString().contains ("\"90.0\"")) << "the shared file holds the change";
    EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);

    // Read-only: a mounted file system made so where this test may mount one (as root, whom
    // permissions do not stop), else the folder's permissions.
    const auto before = target.loadFileAsString();
    const bool asRoot = ::geteuid() == 0;
    bool mounted = false;
    if (asRoot)
    {
        const auto kept = before;
        mounted = ::mount ("tmpfs", shared.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;
        mounted = mounted && target.replaceWithText (kept)
                  && ::mount ("tmpfs", shared.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
        if (! mounted)
        {
            std::cout << "no read-only tmpfs could be mounted here: the read-only folder is left untried\n";
            ::umount (shared.getFullPathName().toRawUTF8());
            return;
        }
    }
    else
        ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0555), 0);
    const auto refused = saveMix (20.0f);
    EXPECT_TRUE (refused.contains (shared.getFullPathName()) && refused.contains ("Warm.mirvanepreset")) << refused;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), before);
    if (mounted)
        ::umount (shared.getFullPathName().toRawUTF8());
    else
        ::chmod (shared.getFullPathName().toRawUTF8(), 0755);
}

// Damaged, foreign, oversized and special files in the folder are left out and counted, without
// hanging on a FIFO; a save's temporary file (hidden) is never listed.
TEST (UserPresets, TheListingLeavesOutWhatItCannotRead)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile();
    const auto bad = root.getChildFile ("Bad");
    ASSERT_TRUE (bad.createDirectory());
    bad.getChildFile ("Damaged.mirvanepreset").replaceWithText ("<MirvanePreset name=\"x\" version=\"1\"><Mirv");
    bad.getChildFile ("Foreign.mirvanepreset").replaceWithText ("<SomethingElse/>");
    bad.getChildFile ("Future.mirvanepreset").replaceWithText ("<MirvanePreset name=\"x\" version=\"9\"><Mirvane/></MirvanePreset>");
    const auto fine = juce::String ("<MirvanePreset name=\"Fine\" version=\"1\"><Mirvane/></MirvanePreset>");
    bad.getChildFile ("Fine.mirvanepreset").replaceWithText (fine);
    bad.getChildFile ("Huge.mirvanepreset").replaceWithText (fine + juce::String::repeatedString (" ", (int) PresetFiles::largestFile));
    bad.getChildFile (".mirvane-Ab12Cd").replaceWithText (fine);
    bad.getChildFile (".Left_temp42.mirvanepreset").replaceWithText (fine);
    ASSERT_EQ (mkfifo (bad.getChildFile ("Pipe.mirvanepreset").getFullPathName().toRawUTF8(), 0600), 0);

    const auto listing = PresetFiles::list (root);
    ASSERT_EQ (listing.presets.size(), 1u);
    EXPECT_EQ (listing.presets[0].name, "Fine");
    EXPECT_EQ (listing.unreadable.size(), 5);
}

// The listing stays inside a preset library's shape: a linked preset file and a linked shared
// folder are listed, a link to a large folder is read only so far (and the listing says it was
// cut short) without taking the other folders' presets' place, and a link back up to a folder
// that holds the presets folder is never followed.
TEST (UserPresets, TheListingStaysWithinItsBounds)
{
    const juce::TemporaryFile folder;
    const auto base = folder.getFile();
    const auto root = base.getChildFile ("presets");
    ProcessorHarness h (48000.0, 512, 2, false);
    UserPresets files (root);
    for (const auto* name : { "Mine", "Shared One", "Loose" })
        ASSERT_EQ (files.saveAs (*h.processor->soundXml(), name, "User", false).problem, "");
    const auto library = base.getChildFile ("library");
    ASSERT_TRUE (library.createDirectory());
    ASSERT_TRUE (root.getChildFile ("User/Shared One.mirvanepreset").moveFileTo (library.getChildFile ("Shared One.mirvanepreset")));
    ASSERT_TRUE (root.getChildFile ("User/Loose.mirvanepreset").moveFileTo (base.getChildFile ("Loose.mirvanepreset")));
    ASSERT_TRUE (library.createSymbolicLink (root.getChildFile ("Library"), true));
    ASSERT_TRUE (base.getChildFile ("Loose.mirvanepreset").createSymbolicLink (root.getChildFile ("User/Loose.mirvanepreset"), true));
    ASSERT_TRUE (base.createSymbolicLink (root.getChildFile ("User/Up"), true));

    auto listing = PresetFiles::list (root);
    juce::StringArray names;
    for (const auto& p : listing.presets)
        names.add (p.name);
    EXPECT_EQ (names.joinIntoString (", "), "Loose, Mine, Shared One");
    EXPECT_FALSE (listing.cutShort);

    const auto big = base.getChildFile ("big");
    ASSERT_TRUE (big.createDirectory());
    for (int i = 0; i < PresetFiles::Listing::maxEntriesPerFolder + 100; ++i)
        ASSERT_TRUE (big.getChildFile ("take" + juce::String (i) + ".wav").create());
    ASSERT_TRUE (big.createSymbolicLink (root.getChildFile ("Big"), true));
    listing = PresetFiles::list (root);
    EXPECT_EQ (listing.presets.size(), 3u);
    EXPECT_TRUE (listing.cutShort);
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
    ASSERT_EQ (h.processor->loadPreset (bank[2]), "");
    ASSERT_EQ (h.processor->switchSlot (SoundSlots::b), "");
    ASSERT_EQ (h.processor->loadPreset (bank[5]), "");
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
    EXPECT_TRUE (p.presetModified());
    EXPECT_EQ (p.apvts.getRawParameterValue ("drive")->load(), 44.0f);

    ASSERT_EQ (p.switchSlot (SoundSlots::a), "");
    EXPECT_EQ (p.presets.current()->name, bank[2].name);
    EXPECT_FALSE (p.presetModified()) << "A was left as loaded";
    EXPECT_EQ (p.history.undoName(), "Switch to A");
    ASSERT_EQ (p.switchSlot (SoundSlots::b), "");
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
        ASSERT_EQ (fresh.processor->switchSlot (SoundSlots::b), "") << c.why;
        EXPECT_EQ (fresh.processor->apvts.getRawParameterValue ("drive")->load(), 44.0f) << c.why << ": an unvisited slot copies";
    }
}

namespace
{
// What the host hears: gestures opened and closed, and notices that the state changed.
struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { notices += d.nonParameterStateChanged ? 1 : 0; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0, notices = 0;
};

// The sound as it plays: every parameter's value and both drawings (the order the parameters'
// tree keeps its entries in is the last loaded state's, and says nothing of the sound).
juce::String soundText (MirvaneProcessor& p)
{
    juce::StringArray values;
    for (float v : p.history.plainValues())
        values.add (juce::String (v));
    auto xml = p.soundXml();
    return values.joinIntoString (",") + xml->getStringAttribute ("curve") + xml->getStringAttribute ("curveR")
         + xml->getStringAttribute ("pitch") + xml->getStringAttribute ("pitchR");
}
} // namespace

// Undoing and redoing a switch, a copy or a load brings back the slots, the sound, the preset's
// name and its mark together, so no sound is ever lost between A and B; a copy is one step. The
// host hears of each, and every parameter a load or switch moves reaches it inside a gesture.
TEST (SoundSlots, UndoAndRedoKeepEverySound)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    auto& p = *h.processor;
    HostEar ear;
    p.addListener (&ear);
    const auto& bank = factoryPresets();
    const auto a = SoundSlots::a, b = SoundSlots::b;

    ASSERT_EQ (p.loadPreset (bank[0]), "");
    const auto soundA = soundText (p);
    ASSERT_EQ (p.switchSlot (b), "");
    ASSERT_EQ (p.loadPreset (bank[1]), "");
    const auto soundB = soundText (p);
    EXPECT_GT (ear.begins, 0);
    EXPECT_EQ (ear.begins, ear.ends) << "every gesture closed";

    // The sequence that once lost B: A, B, undo, a new edit, A, B.
    ASSERT_EQ (p.switchSlot (a), "");
    ASSERT_EQ (p.switchSlot (b), "");
    p.history.undo();
    EXPECT_EQ (p.slots.active(), a) << "the slot goes back with the sound";
    EXPECT_EQ (soundText (p), soundA);
    EXPECT_EQ (p.presets.current()->name, bank[0].name);
    auto* drive = p.apvts.getParameter ("drive");
    drive->beginChangeGesture();
    drive->setValueNotifyingHost (0.5f);
    drive->endChangeGesture();
    ASSERT_EQ (p.switchSlot (b), "");
    EXPECT_EQ (soundText (p), soundB) << "B plays its own sound";
    EXPECT_EQ (p.presets.current()->name, bank[1].name);
    EXPECT_FALSE (p.presetModified());
    ASSERT_EQ (p.switchSlot (a), "");
    EXPECT_TRUE (p.presetModified()) << "A kept its edit and its mark";

    // Copy A to B while A plays: one step, heard by the host, undone whole.
    const int noticesBefore = ear.notices;
    ASSERT_EQ (p.copySlot (a, b), "");
    EXPECT_EQ (p.history.undoName(), "Copy A to B");
    EXPECT_GT (ear.notices, noticesBefore);
    p.history.undo();
    ASSERT_EQ (p.switchSlot (b), "");
    EXPECT_EQ (soundText (p), soundB) << "B's own sound came back";

    // Undo of a load brings back the name and mark with the sound; redo the loaded preset's.
    ASSERT_EQ (p.loadPreset (bank[4]), "");
    p.history.undo();
    EXPECT_EQ (p.presets.current()->name, bank[1].name);
    EXPECT_EQ (soundText (p), soundB);
    p.history.redo();
    EXPECT_EQ (p.presets.current()->name, bank[4].name);

    // Both sounds are in the saved state.
    const auto xml = p.stateXml();
    EXPECT_TRUE (xml->getStringAttribute ("abOther").contains (bank[0].name));
    EXPECT_EQ (ear.begins, ear.ends);
    p.removeListener (&ear);
}
