/*
 * Turns a command line into options, then runs an audio file through the plug-in's processor block
 * by block into a WAV file. Parsing opens no files; it resolves paths and checks the form of each
 * value, and the render does the checks that need the disk or the processor. The render applies
 * saved state, then preset, then single settings, so a later source overrides an earlier one, and
 * only then prepares the processor. Samples go to a pending file that is committed as the last
 * step, so an early return leaves the destination untouched. Errors come back as text, and an
 * empty string means success.
 */
#include "RenderJob.h"
#include "RenderPresets.h"

#include "PendingOutput.h"
#include "processor/MirvaneProcessor.h"
#include "processor/StateBlock.h"
#include "processor/files/BoundedRead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// Reports the tempo given on the command line, with the transport playing.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double bpm) : tempo (bpm) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only tempo and the playing flag are filled in; song position and the other optional
        // fields stay empty.
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        return info;
    }

private:
    double tempo;
};

bool parsePositiveInt (const juce::String& text, int& result)
{
    // An empty text passes containsOnly, so it needs its own test. Nine digits at most keeps the
    // value inside an int: 999999999 fits, while ten digits might not.
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9)
        return false;
    result = text.getIntValue();
    return result > 0;
}

// The character filter keeps out words such as "nan". An exponent too large for a double can still
// give infinity, which the final check refuses. Range limits are left to the caller.
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    result = trimmed.getDoubleValue();
    return std::isfinite (result);
}

// Must describe the same limits plainValueFor enforces, since it is shown when that refuses a
// value. A choice with three entries reads "0 to 2" followed by their names.
juce::String describeRange (const juce::RangedAudioParameter& param)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
        return "0 to " + juce::String (choice->choices.size() - 1) + " (" + choice->choices.joinIntoString (", ") + ")";
    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
        return "0 or 1 (off or on)";
    const auto& range = param.getNormalisableRange();
    return juce::String (range.start) + " to " + juce::String (range.end);
}

// A plain value for the parameter from its text: a number, or a choice's or switch's name.
std::optional<float> plainValueFor (const juce::RangedAudioParameter& param, const juce::String& text)
{
    // Names are tried before numbers and ignore case. Text that matches no name falls through to
    // the numeric path, so "1" picks the second entry unless an entry is itself called "1".
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
    {
        const int named = choice->choices.indexOf (text.trim(), true);
        if (named >= 0)
            return (float) named;
    }
    // Other words fall through as well, which is how 0 and 1 are accepted for a switch.
    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
    {
        const auto word = text.trim().toLowerCase();
        if (word == "on" || word == "true")
            return 1.0f;
        if (word == "off" || word == "false")
            return 0.0f;
    }

    double value = 0.0;
    if (! parseNumber (text, value))
        return std::nullopt;

    const auto& range = param.getNormalisableRange();
    if (value < range.start || value > range.end)
        return std::nullopt;
    // Anything but a float parameter moves in whole steps, so 1.5 for a choice is refused instead
    // of being rounded to a neighbour, while 2.0 passes.
    if (dynamic_cast<const juce::AudioParameterFloat*> (&param) == nullptr && value != std::floor (value))
        return std::nullopt;
    return (float) value;
}

// Stops at the first bad setting and returns its message. Settings before it have already been
// applied, so after an error the processor holds a partial mix and should not be rendered.
juce::String applySettings (MirvaneProcessor& processor, const juce::StringPairArray& settings)
{
    for (const auto& id : settings.getAllKeys())
    {
        auto* param = processor.apvts.getParameter (id);
        if (param == nullptr)
            return "unknown parameter ID \"" + id + "\"";

        const auto value = plainValueFor (*param, settings[id]);
        if (! value)
            return "value \"" + settings[id] + "\" for \"" + id + "\" is not allowed: the range is " + describeRange (*param);

        // The host-facing setter takes a normalised value: 50 in a linear range of 0 to 200 goes
        // in as 0.25.
        param->setValueNotifyingHost (param->convertTo0to1 (*value));
    }
    return {};
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    // An output that does not exist yet cannot be the input, and links and identifiers can only be
    // compared for files that are there.
    if (! a.exists() || ! b.exists())
        return false;
    // The link targets catch a symbolic link to the input, and the identifiers catch a hard link.
    // An identifier of 0 means none was available, so two zeros must not count as a match.
    return a.getLinkedTarget() == b.getLinkedTarget()
           || (a.getFileIdentifier() != 0 && a.getFileIdentifier() == b.getFileIdentifier());
}

// When the last repeat with any level sounds after the input, from the tap list the engine
// plays, plus the time a pitched repeat spends in its shifter's frames around it.
double lastAudibleRepeatMs (const MirvaneProcessor& processor)
{
    // Reads the processor's current settings, so it is only meaningful once state, preset and
    // single settings are in.
    const auto timing = processor.computeTiming();
    const auto shapes = processor.linkedShapes();
    const auto taps = timing.buildTaps (shapes.curve[0].data(), shapes.curve[1].data(), shapes.pitch[0].data(),
                                        shapes.pitch[1].data(), processor.params.stackPitch->load() > 0.5f);
    constexpr double shifterBlockMs = 60.0;
    // Stays 0 when no tap has any level; the tail then waits only for silence after the input.
    double last = 0.0;
    // Takes the maximum instead of the final entry because a pitched repeat can outlast a later
    // plain one: 480 ms with a shift counts as 540 ms and beats a plain repeat at 500 ms.
    for (const auto& tap : taps)
        if (tap.level > 0.0f)
            last = std::max (last, timing.repeatTimeMs (tap) + (tap.pitch != 0 ? shifterBlockMs : 0.0));
    return last;
}
} // namespace

juce::String renderUsage()
{
    // The defaults and limits in this text are written by hand. Change them together with
    // RenderOptions, the checks in parseRenderArguments and MirvaneProcessor::tailSeconds.
    return "usage: mirvane-render [options] <input.wav|aiff> <output.wav>\n"
           "\n"
           "Runs an audio file through Mirvane and writes the result as a WAV file.\n"
           "\n"
           "options:\n"
           "  --set id=value   set a parameter by its ID to a plain value (repeatable),\n"
           "                   e.g. --set timeL=250 --set mode=Digital --set pingPong=on\n"
           "  --state file     load a saved Mirvane state first (--set applies after it)\n"
           "  --preset p       load a preset by name or .mirvanepreset file (after --state,\n"
           "                   before --set); a name is looked up among the user's presets\n"
           "                   first, then the factory ones\n"
           "  --list-presets   print every preset, one a line, and exit\n"
           "  --tempo bpm      host tempo for synchronised delay times (default 120)\n"
           "  --block n        block size in samples (default 512)\n"
           "  --tail           keep rendering after the input until the repeats have died\n"
           "                   away (at most 20 seconds)\n"
           "  --bits n         output sample format: 16, 24 (default) or 32 (float)\n"
           "  --help           show this text\n";
}

// Works from left to right and stops at the first error or at a request for help or the preset
// list. In those last two cases both options and error stay empty, so the caller has to look at
// the flags.
ParseResult parseRenderArguments (const juce::StringArray& arguments)
{
    ParseResult result;
    RenderOptions options;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Consumes the next argument by advancing the loop's own index, so it is not parsed again
        // as an option. It takes whatever follows, even text that starts with a dash.
        const auto needValue = [&] (juce::String& value)
        {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };

        juce::String value;
        if (arg == "--help" || arg == "-h")
        {
            result.helpAsked = true;
            return result;
        }
        if (arg == "--list-presets")
        {
            result.listPresetsAsked = true;
            return result;
        }
        if (arg == "--tail")
            options.tail = true;
        else if (arg == "--set")
        {
            // needValue has to run first because it fills the value the other tests look at. An
            // empty text after the equals sign is left for applySettings to judge.
            if (! needValue (value) || ! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return { std::nullopt, "--set needs id=value", false };
            // Splits at the first equals sign, so later ones belong to the value. Setting the same
            // ID again replaces its earlier value.
            options.settings.set (value.upToFirstOccurrenceOf ("=", false, false).trim(), value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--state")
        {
            if (! needValue (value))
                return { std::nullopt, "--state needs a file", false };
            options.state = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--preset")
        {
            if (! needValue (value) || value.isEmpty())
                return { std::nullopt, "--preset needs a preset name or file", false };
            // Kept as text because it may be a name or a path; findPreset decides which.
            options.preset = value;
        }
        else if (arg == "--tempo")
        {
            double bpm = 0.0;
            if (! needValue (value) || ! parseNumber (value, bpm) || bpm < 1.0 || bpm > 999.0)
                return { std::nullopt, "--tempo needs a tempo from 1 to 999 BPM", false };
            options.tempo = bpm;
        }
        else if (arg == "--block")
        {
            // The number lands directly in the options, even one above the limit, but then the
            // options are dropped with the error return.
            if (! needValue (value) || ! parsePositiveInt (value, options.blockSize) || options.blockSize > 65536)
                return { std::nullopt, "--block needs a block size from 1 to 65536 samples", false };
        }
        else if (arg == "--bits")
        {
            if (! needValue (value) || (value != "16" && value != "24" && value != "32"))
                return { std::nullopt, "--bits must be 16, 24 or 32", false };
            options.bitsPerSample = value.getIntValue();
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return { std::nullopt, "unknown option " + arg, false };
        else
            files.add (arg);
    }

    // A lone "-" is counted as a file name here, since only longer arguments starting with a dash
    // are treated as options.
    if (files.size() != 2)
        return { std::nullopt, "expected an input file and an output file", false };

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    // Filled in only here, so options that are present mean the whole command line was accepted.
    result.options = options;
    return result;
}

// Relies on the parser's limits for block size and bit depth. A block size of 0 would keep the
// render loop from ever advancing.
juce::String renderFile (const RenderOptions& options, const std::function<void (double)>& progress)
{
    if (! options.input.existsAsFile())
        return "input file not found: " + options.input.getFullPathName();
    // Checked before anything is created, because committing the output would replace the source.
    if (sameFile (options.input, options.output))
        return "the output would overwrite the input file: choose another output name";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return "cannot read " + options.input.getFullPathName() + ": not a WAV or AIFF file this tool understands";

    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        return "only mono and stereo files can be rendered (this one has " + juce::String (channels) + " channels)";
    const double rate = reader->sampleRate;
    if (rate < 8000.0 || rate > 384000.0)
        return "unsupported sample rate " + juce::String (rate);

    // Input and output get the file's own channel count, so one buffer can be processed in place.
    auto processor = std::make_unique<MirvaneProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);

    if (options.state)
    {
        juce::String whyNot;
        const auto state = readBoundedFile (*options.state, largestStateBytes, whyNot);
        if (! state.has_value())
            return "cannot read state file " + options.state->getFullPathName() + ": " + whyNot;
        if (whyNot = processor->loadState (state->getData(), (int) state->getSize()); whyNot.isNotEmpty())
            return options.state->getFullPathName() + ": not a Mirvane state: " + whyNot;
    }
    if (options.preset)
    {
        juce::String whyNot;
        const auto preset = findPreset (*options.preset, whyNot);
        if (! preset)
            return whyNot;
        if (whyNot = processor->loadPreset (*preset); whyNot.isNotEmpty())
            return "preset \"" + preset->name + "\" cannot be loaded: " + whyNot;
    }
    // Applied last so that a single setting wins over the same parameter in the state or the
    // preset.
    if (auto error = applySettings (*processor, options.settings); error.isNotEmpty())
        return error;

    FixedTempoPlayHead playHead (options.tempo.value_or (120.0));
    // Without a tempo on the command line the processor runs with no play head at all.
    if (options.tempo)
        processor->setPlayHead (&playHead);
    // Stores rate and block size in the base class first, so they can already be queried while
    // prepareToPlay runs.
    processor->setRateAndBufferSizeDetails (rate, options.blockSize);
    processor->prepareToPlay (rate, options.blockSize);

    juce::String error;
    // Created only after the options have been accepted, so a refused render leaves no temporary
    // file. Declared before the stream and the writer, so on an early return those are destroyed
    // first and have let go of the file when this cleans up.
    auto pending = PendingOutput::create (options.output, error);
    if (pending == nullptr)
        return error;

    juce::WavAudioFormat wav;
    auto stream = pending->stream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                          options.bitsPerSample, {}, 0));
    // Without a writer the stream still belongs to its unique_ptr and is freed on return, so
    // release must come after this test.
    if (writer == nullptr)
        return "cannot write a WAV file with these settings";
    stream.release(); // the writer owns it now

    const juce::int64 inputLength = reader->lengthInSamples;
    // Zero without --tail, which makes the loop end exactly with the input.
    const juce::int64 tailLimit = options.tail ? (juce::int64) (MirvaneProcessor::tailSeconds * rate) : 0;
    // The tail waits for the last repeat that can sound, however many silent ones the drawing
    // puts before it, and then for a stretch of silence as it dies away.
    const juce::int64 lastRepeatDue = inputLength + (juce::int64) (lastAudibleRepeatMs (*processor) * 0.001 * rate);
    // A tenth of a second: 4800 samples at 48 kHz.
    const juce::int64 silenceNeeded = (juce::int64) (0.1 * rate);
    constexpr float silenceLevel = 1.0e-5f; // -100 dBFS

    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, silentRun = 0;
    double lastReported = 0.0;

    while (position < inputLength + tailLimit)
    {
        // The last block may be short: 1000 samples in blocks of 512 are rendered as 512 and then
        // 488.
        const int length = (int) std::min<juce::int64> (options.blockSize, inputLength + tailLimit - position);
        // The last argument reuses the memory allocated above, so shrinking for a short block does
        // not reallocate.
        block.setSize (channels, length, false, false, true);
        // The buffer still holds the previous output. Where the input ends inside a block, or the
        // tail has begun, the part not read must be silence or old output would be fed back in.
        block.clear();
        if (position < inputLength)
            reader->read (&block, 0, (int) std::min<juce::int64> (length, inputLength - position), position, true, channels > 1);

        processor->processBlock (block, midi);
        if (! writer->writeFromAudioSampleBuffer (block, 0, length))
            return "writing " + options.output.getFullPathName() + " failed (disk full?)";
        position += length;

        // Never true without --tail, as the position then stops at the input's end. With it, a gap
        // before the last audible repeat cannot end the render early.
        if (position > lastRepeatDue)
        {
            // Silence is counted in whole blocks over all channels, and one louder sample resets
            // the run. At 48 kHz with blocks of 512 it takes ten quiet blocks, 5120 samples, to
            // pass 4800.
            silentRun = block.getMagnitude (0, length) < silenceLevel ? silentRun + length : 0;
            if (silentRun >= silenceNeeded)
                break;
        }

        // Measured against the longest possible render, so a tail that dies away early ends before
        // reaching 1.
        const double done = (double) position / (double) (inputLength + tailLimit);
        if (progress && done - lastReported >= 0.05)
        {
            progress (done);
            lastReported = done;
        }
    }

    // This also deletes the stream, which must be gone before commit closes and moves the file.
    writer.reset(); // rewrites the header with the final length
    return pending->commit();
}
