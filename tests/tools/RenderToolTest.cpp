/*
 * Tests the offline renderer at two levels: parsing and rendering called directly, and the built
 * program started as a child process where exit codes, printed text or leftover files matter. A
 * typical test makes a temporary folder, writes a WAV holding one click, renders it and reads the
 * result back, so that each repeat is a single peak whose place and level can be checked. In
 * direct calls renderFile returns an empty string for success and a message for a refusal.
 */
#include "RenderJob.h"

#include "processor/MirvaneProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
// Writes a 48 kHz WAV that is silent but for 0.5 in the first sample of every channel. A binary
// float holds 0.5 exactly, so a full-level repeat of it can be compared without a tolerance.
juce::File writeImpulseWav (const juce::File& file, int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 0.5f);

    // A juce::FileOutputStream appends to a file that already exists, so an old one has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and finishes the header when it is destroyed, which happens on
    // return, before the caller can open the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0,
                                                                          (unsigned int) channels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

// Takes the channel count and length from the file itself, so getNumSamples() on the result tells
// how long a render turned out.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Splits at spaces with no quote characters, so an argument here cannot contain a space. An empty
// line gives an empty argument list, not one empty argument.
ParseResult parse (const juce::String& commandLine)
{
    return parseRenderArguments (juce::StringArray::fromTokens (commandLine, " ", ""));
}
} // namespace

TEST (RenderTool, CommandLineErrors)
{
    // The less obvious ones: in "--set in.wav out.wav" the word after --set has no equals sign,
    // "--set =3" has no ID before it, and "--state" ends the line without its value.
    const char* bad[] = { "", "in.wav", "a b c", "--set in.wav out.wav", "--set =3 in.wav out.wav", "--block 0 in.wav out.wav",
                          "--tempo 0 in.wav out.wav", "--bits 12 in.wav out.wav", "--frobnicate in.wav out.wav", "--state" };
    for (auto* line : bad)
    {
        const auto result = parse (line);
        EXPECT_FALSE (result.options.has_value()) << line;
        EXPECT_TRUE (result.error.isNotEmpty()) << line;
    }

    const auto good = parse ("--set timeL=250 --tempo 96 --block 64 --tail --bits 32 in.wav out.wav");
    ASSERT_TRUE (good.options.has_value());
    // Values are still text after parsing. Checking them against a parameter's range or choices is
    // left to renderFile, as RefusesWhatItCannotDo shows.
    EXPECT_EQ (good.options->settings["timeL"], "250");
    EXPECT_EQ (*good.options->tempo, 96.0);
    EXPECT_EQ (good.options->blockSize, 64);
    EXPECT_TRUE (good.options->tail);
    EXPECT_TRUE (parse ("--help").helpAsked);
}

TEST (RenderTool, RendersThroughTheProcessorWithStateAndSettings)
{
    // createTempFile only picks an unused name, so the folder still has to be created.
    const auto dir = juce::File::createTempFile ("mirvane-render");
    dir.createDirectory();
    const auto input = writeImpulseWav (dir.getChildFile ("click.wav"), 2, 24000);

    // A saved state supplies the flat curve; --set supplies the rest, after the state.
    MirvaneProcessor settings;
    LevelCurve flat;
    flat.fill (1.0f);
    settings.setCurve (flat.data(), -1);
    juce::MemoryBlock state;
    settings.getStateInformation (state);
    const auto stateFile = dir.getChildFile ("flat.state");
    stateFile.replaceWithData (state.getData(), state.getSize());

    RenderOptions options;
    options.input = input;
    options.output = dir.getChildFile ("out.wav");
    options.state = stateFile;
    options.settings.set ("sync", "off");
    options.settings.set ("timeL", "100");
    options.settings.set ("repeatsL", "4");
    options.settings.set ("mode", "Digital");
    options.settings.set ("mix", "100");
    // At 32 bits no rounding to 16 or 24 bits comes between the processor's output and the exact
    // comparison below.
    options.bitsPerSample = 32;
    options.tail = true;
    // 333 does not divide the 4800-sample delay, so repeats land at different places within a
    // block: 4800 is 14 blocks plus 138 samples, 9600 is 28 blocks plus 276.
    options.blockSize = 333;

    ASSERT_EQ (renderFile (options), "");
    const auto out = readWav (options.output);
    // The fourth repeat sits at index 19200, so the file needs at least 19201 samples to hold it.
    // The upper bound of 20 seconds catches a tail that never ends.
    ASSERT_GE (out.getNumSamples(), 19201);
    EXPECT_LT (out.getNumSamples(), 48000 * 20);
    // 100 ms at 48 kHz is 4800 samples, so the four repeats fall at 4800, 9600, 14400 and 19200,
    // each a full 0.5. Everything else must be exactly zero, index 0 included, because a mix of
    // 100 leaves none of the dry click.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), (i > 0 && i % 4800 == 0 && i <= 19200) ? 0.5f : 0.0f) << i;

    dir.deleteRecursively();
}

TEST (RenderTool, RefusesWhatItCannotDo)
{
    const auto dir = juce::File::createTempFile ("mirvane-render");
    dir.createDirectory();
    const auto input = writeImpulseWav (dir.getChildFile ("click.wav"), 1, 1000);
    // Kept so that the refusal to overwrite can be shown to have left the input's contents alone.
    const auto before = input.loadFileAsString();

    struct Case { const char* id; const char* value; const char* expected; };
    // Each expected text is the part of the message that tells the user what would be accepted.
    // "nan" has its own case because a NaN compares false with both ends of a range, so a check
    // for "below the minimum or above the maximum" would let it through.
    const Case cases[] = {
        { "nope", "1", "unknown parameter ID" },
        { "timeL", "0.5", "1 to 2000" },
        { "mode", "Glass", "Tape, Analog, Digital" },
        { "pingPong", "maybe", "0 or 1" },
        { "mix", "nan", "0 to 100" },
    };
    for (const auto& c : cases)
    {
        RenderOptions options;
        options.input = input;
        options.output = dir.getChildFile ("out.wav");
        options.settings.set (c.id, c.value);
        EXPECT_TRUE (renderFile (options).contains (c.expected)) << c.id;
    }

    // This has to be refused before the output is opened for writing, since opening it would
    // destroy the audio still to be read.
    RenderOptions sameFile;
    sameFile.input = input;
    sameFile.output = input;
    EXPECT_TRUE (renderFile (sameFile).contains ("overwrite"));
    EXPECT_EQ (input.loadFileAsString(), before);

    RenderOptions missing;
    missing.input = dir.getChildFile ("missing.wav");
    missing.output = dir.getChildFile ("out.wav");
    EXPECT_TRUE (renderFile (missing).contains ("not found"));

    RenderOptions notAudio;
    notAudio.input = dir.getChildFile ("text.wav");
    // The file exists and is named like a WAV, so only its contents can give it away, and the
    // message differs from the one for a missing file.
    notAudio.input.replaceWithText ("hello");
    notAudio.output = dir.getChildFile ("out.wav");
    EXPECT_TRUE (renderFile (notAudio).contains ("cannot read"));

    dir.deleteRecursively();
}

// A file the loader would ignore stops the render before anything is written, and says why.
TEST (RenderTool, RefusesFilesThatAreNotMirvaneStates)
{
    const auto dir = juce::File::createTempFile ("mirvane-render");
    dir.createDirectory();
    const auto input = writeImpulseWav (dir.getChildFile ("click.wav"), 1, 1000);
    const auto output = dir.getChildFile ("out.wav");

    juce::MemoryBlock randomBytes;
    juce::Random random (7);
    for (int i = 0; i < 300; ++i)
        randomBytes.append (&i, (size_t) random.nextInt ({ 1, 2 }));
    juce::MemoryBlock foreignRoot;
    // copyXmlToBinary puts JUCE's state header in front of the text, so this gets past the header
    // check and fails on the root element's name alone.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPlugin"), foreignRoot);
    juce::MemoryBlock truncated;
    MirvaneProcessor().getStateInformation (truncated);
    // The header at the front survives the cut but the XML after it breaks off midway, so the
    // failure comes from the parser and not from the header check.
    truncated.setSize (truncated.getSize() / 2);

    struct Case { const char* name; juce::MemoryBlock bytes; const char* reason; };
    const Case cases[] = {
        { "a WAV file", [&] { juce::MemoryBlock b; input.loadFileAsData (b); return b; }(), "it does not start with a state header" },
        { "random bytes", randomBytes, "it does not start with a state header" },
        { "an empty file", {}, "too short (0 bytes)" },
        { "a foreign root element", foreignRoot, "its root element is <OtherPlugin>, not <Mirvane>" },
        { "a truncated state", truncated, "its text is not XML" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto stateFile = dir.getChildFile ("saved.state");
        stateFile.replaceWithData (c.bytes.getData(), c.bytes.getSize());  // no bytes: deletes the file
        // Puts an empty file back for the case without bytes; for the others the file already
        // exists and keeps its contents.
        stateFile.create();

        RenderOptions options;
        options.input = input;
        options.output = output;
        options.state = stateFile;
        const auto error = renderFile (options);
        EXPECT_TRUE (error.startsWith (stateFile.getFullPathName() + ": not a Mirvane state: " + c.reason)) << error;
        // All cases share one output path, so a file left behind by one case would fail the later
        // ones too.
        EXPECT_FALSE (output.exists());
        EXPECT_FALSE (output.getSiblingFile ("out.wav.part").exists());
    }

    // The program itself: exit code 1, the message on its own line with no blank line before it.
    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { MIRVANE_RENDER_PROGRAM, "--state", input.getFullPathName(),
                                                    input.getFullPathName(), output.getFullPathName() }));
    // Reading comes before waiting, because a program that fills the pipe would block until
    // someone empties it. By default ChildProcess collects both standard output and standard
    // error, so the comparison below covers everything printed.
    const auto printed = program.readAllProcessOutput();
    // The pipe closes as the program exits, a moment before its exit code can be collected.
    ASSERT_TRUE (program.waitForProcessToFinish (30000));
    EXPECT_EQ (program.getExitCode(), 1u);
    EXPECT_EQ (printed, "mirvane-render: " + input.getFullPathName()
                            + ": not a Mirvane state: it does not start with a state header\n");
    EXPECT_FALSE (output.exists());

    dir.deleteRecursively();
}

// The output appears complete or not at all: a folder, a write that fails part way (a file
// size limit, as a full disk would) and a user's own file beside the output are all handled
// without a false success and without leftovers; a long name works.
TEST (RenderTool, WritesTheOutputCompleteOrNotAtAll)
{
    const auto dir = juce::File::createTempFile ("mirvane-render");
    dir.createDirectory();
    const auto input = writeImpulseWav (dir.getChildFile ("click.wav"), 2, 48000);
    // Counts every file and folder directly inside dir, so a leftover shows up whatever its name.
    const auto filesInFolder = [&] { return dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(); };

    struct Case
    {
        const char* name;
        juce::String output;
        const char* limit;     // a shell file size limit for the program, or empty
        int exitCode;
        const char* message;   // part of what it prints
        bool outputWritten;
    };
    const auto folder = dir.getChildFile ("a folder");
    folder.createDirectory();
    // 247 characters and ".wav" make 251. With ".part" added the name would reach 256, one over
    // the 255-byte limit of common Linux file systems, so this case fails if the temporary name is
    // just the output's name with that suffix.
    const juce::String longName = juce::String::repeatedString ("x", 247) + ".wav";
    // The limit of 64 counts blocks of 512 or 1024 bytes depending on the shell, so at most 65536
    // bytes. The 48000 stereo frames need 192000 bytes even at 16 bits, so the write starts well
    // and fails part way.
    const Case cases[] = {
        { "output is a folder", folder.getFullPathName(), "", 1, "is a folder", false },
        { "the disk fills up", dir.getChildFile ("full.wav").getFullPathName(), "ulimit -f 64; ", 1, "failed (disk full?)", false },
        { "a 251-character name", dir.getChildFile (longName).getFullPathName(), "", 0, "wrote", true },
        { "beside a file of the user's", dir.getChildFile ("kept.wav").getFullPathName(), "", 0, "wrote", true },
    };
    // The name a plain suffix would give to a temporary file for kept.wav. A render that used it
    // would replace or delete the text.
    const auto usersFile = dir.getChildFile ("kept.wav.part");
    usersFile.replaceWithText ("mine");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counted afresh for each case, because every successful render adds a file to the folder.
        const int filesBefore = filesInFolder();
        // An ignored SIGXFSZ turns the size limit into a failing write, as a full disk gives.
        const juce::String command = juce::String (c.limit) + "trap '' XFSZ; exec '" + MIRVANE_RENDER_PROGRAM + "' '"
                                     + input.getFullPathName() + "' '" + c.output + "'";
        // exec replaces the shell with the program, which inherits the size limit and the ignored
        // signal, and whose exit code is then the one collected below. The single quotes keep a
        // path with a space, such as "a folder", in one piece.
        juce::ChildProcess program;
        ASSERT_TRUE (program.start (juce::StringArray { "/bin/sh", "-c", command }));
        const auto printed = program.readAllProcessOutput();
        ASSERT_TRUE (program.waitForProcessToFinish (60000));
        EXPECT_EQ ((int) program.getExitCode(), c.exitCode);
        EXPECT_TRUE (printed.contains (c.message)) << printed;
        EXPECT_EQ (filesInFolder(), filesBefore + (c.outputWritten ? 1 : 0)) << "no temporary file is left behind";
        if (c.outputWritten)
        {
            // The full input length read back shows the file is complete, not merely present.
            EXPECT_EQ (readWav (juce::File (c.output)).getNumSamples(), 48000);
        }
    }
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (dir.getChildFile ("full.wav").exists());
    EXPECT_EQ (usersFile.loadFileAsString(), "mine");

    dir.deleteRecursively();
}

// With only the seventh of seven repeats audible, --tail still plays it (at 2.1 s).
TEST (RenderTool, TailWaitsForTheLastAudibleRepeat)
{
    const auto dir = juce::File::createTempFile ("mirvane-render");
    dir.createDirectory();

    MirvaneProcessor settings;
    // The braces set every point to zero before the last one is raised.
    LevelCurve lastOnly {};
    lastOnly.back() = 1.0f;
    settings.setCurve (lastOnly.data(), -1);
    juce::MemoryBlock state;
    settings.getStateInformation (state);
    const auto stateFile = dir.getChildFile ("last.state");
    stateFile.replaceWithData (state.getData(), state.getSize());

    RenderOptions options;
    // The input lasts only 0.1 s, so the repeat at 2.1 s lies wholly in the tail, behind six
    // silent repeats from 0.3 to 1.8 s. A render that stopped at the first stretch of silence
    // would end too early.
    options.input = writeImpulseWav (dir.getChildFile ("click.wav"), 2, 4800);
    options.output = dir.getChildFile ("out.wav");
    options.state = stateFile;
    for (const auto& [id, value] : { std::pair<const char*, const char*> { "sync", "off" }, { "timeL", "300" },
                                     { "repeatsL", "7" }, { "mode", "Digital" }, { "mix", "100" } })
        options.settings.set (id, value);
    options.bitsPerSample = 32;
    options.tail = true;

    ASSERT_EQ (renderFile (options), "");
    const auto out = readWav (options.output);
    // Seven times 300 ms is 2100 ms, or 100800 samples at 48 kHz. The length must exceed that
    // index before the sample there can be read.
    ASSERT_GT (out.getNumSamples(), 100800);
    EXPECT_EQ (out.getSample (0, 100800), 0.5f);
    EXPECT_LT (out.getNumSamples(), 100800 + 48000) << "and stops once it has died away";
    dir.deleteRecursively();
}

// Presets on the command line: the list (factory ones, the user's ones with their files, an
// unreadable file named on stderr, exit code 0), one loaded by name or file before --set
// applies, and a name that is no preset refused before anything is written.
TEST (RenderTool, KnowsThePresets)
{
    const juce::TemporaryFile dataHome;
    const auto presets = dataHome.getFile().getChildFile ("Mirvane/Presets/Mine");
    presets.createDirectory();
    // The element is never closed, so the file cannot be parsed as XML.
    presets.getChildFile ("Broken.mirvanepreset").replaceWithText ("<MirvanePreset version=\"1\">");
    MirvaneProcessor sound;
    // Zero is the bottom of the normalised range, the smallest repeat count. The preset carries
    // this value, and no --set below touches it.
    sound.apvts.getParameter ("repeatsL")->setValueNotifyingHost (0.0f);
    juce::XmlElement file ("MirvanePreset");
    file.setAttribute ("name", "One Repeat");
    file.setAttribute ("category", "Mine");
    file.setAttribute ("version", 1);
    // The parent element takes ownership of its child, so the pointer is released to avoid a
    // second delete.
    file.addChildElement (sound.stateXml().release());
    file.writeTo (presets.getChildFile ("One Repeat.mirvanepreset"));

    // Starts the program with its data folder redirected through env, for that child alone,
    // replaces out with all it printed and returns its exit code.
    const auto run = [&] (const juce::StringArray& arguments, juce::String& out) {
        juce::ChildProcess program;
        juce::StringArray command { "env", "XDG_DATA_HOME=" + dataHome.getFile().getFullPathName(), MIRVANE_RENDER_PROGRAM };
        command.addArray (arguments);
        EXPECT_TRUE (program.start (command));
        out = program.readAllProcessOutput();
        EXPECT_TRUE (program.waitForProcessToFinish (30000));
        return program.getExitCode();
    };

    juce::String printed;
    EXPECT_EQ (run ({ "--list-presets" }, printed), 0u);
    // Fields are separated by tabs: origin, category and name, with the file's path added for a
    // user's preset.
    EXPECT_TRUE (printed.contains ("factory\tRhythm\tGate Trio\n"));
    EXPECT_TRUE (printed.contains ("user\tMine\tOne Repeat\t" + presets.getChildFile ("One Repeat.mirvanepreset").getFullPathName() + "\n"));
    EXPECT_TRUE (printed.contains ("cannot read " + presets.getChildFile ("Broken.mirvanepreset").getFullPathName()));

    const auto input = writeImpulseWav (dataHome.getFile().getChildFile ("in.wav"), 2, 48000);
    const auto output = dataHome.getFile().getChildFile ("out.wav");
    EXPECT_EQ (run ({ "--preset", "One Repeat", "--set", "sync=off", "--set", "timeL=100", "--set", "mix=100", "--set", "mode=Digital",
                      input.getFullPathName(), output.getFullPathName() }, printed), 0u) << printed;
    const auto rendered = readWav (output);
    // Samples 4795 to 4804 surround 4800, which is 100 ms at 48 kHz. The preset keeps a new
    // processor's level curve instead of a flat one, so only a clear peak is asked for, not an
    // exact level.
    EXPECT_GT (rendered.getMagnitude (0, 4795, 10), 0.1f) << "the one repeat, at the delay --set gave";
    EXPECT_LT (rendered.getMagnitude (0, 9590, 10), 1.0e-4f) << "and no second one: the preset's count";

    // The earlier render has to go, or the check that a refused preset writes nothing would find
    // it.
    output.deleteFile();
    EXPECT_EQ (run ({ "--preset", "No Such Sound", input.getFullPathName(), output.getFullPathName() }, printed), 1u);
    EXPECT_TRUE (printed.contains ("no preset named \"No Such Sound\""));
    EXPECT_FALSE (output.exists());

    // A name two user files share is refused, naming both; a tab or a newline in a name keeps
    // the listing at one line per preset.
    const auto twin = presets.getChildFile ("One Repeat (copy).mirvanepreset");
    // The copy keeps the same name attribute inside, so the two presets clash although their file
    // names differ.
    presets.getChildFile ("One Repeat.mirvanepreset").copyFileTo (twin);
    EXPECT_EQ (run ({ "--preset", "One Repeat", input.getFullPathName(), output.getFullPathName() }, printed), 1u);
    EXPECT_TRUE (printed.contains (twin.getFullPathName()) && printed.contains (presets.getChildFile ("One Repeat.mirvanepreset").getFullPathName()))
        << printed;
    EXPECT_FALSE (output.exists());
    twin.deleteFile();
    // The element still holds the same state, so only the name changes in the new file.
    file.setAttribute ("name", "Two\tWords\nand a line");
    file.writeTo (presets.getChildFile ("Odd.mirvanepreset"));
    EXPECT_EQ (run ({ "--list-presets" }, printed), 0u);
    // The doubled backslashes expect a visible \t and \n inside the name, while the single ones
    // are the real tabs between fields and the real line end.
    EXPECT_TRUE (printed.contains ("user\tMine\tTwo\\tWords\\nand a line\t" + presets.getChildFile ("Odd.mirvanepreset").getFullPathName() + "\n"))
        << printed;
}
