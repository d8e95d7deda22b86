/*
 * Sets up a plug-in instance and answers the host's basic questions about it: name, tail,
 * programs, channel layouts and window. Construction runs in a fixed order: the parameter tree
 * first, then the starting drawing, then the table of parameter pointers, and last the choice of
 * Init as current preset, which records the values and shapes set up before it. The rest are fixed
 * answers that depend on no sound setting.
 */
#include "MirvaneProcessor.h"

#include "editor/MirvaneEditor.h"
#include "presets/FactoryBank.h"

// The tree gets no undo manager (the nullptr), because EditHistory keeps the undo steps itself.
MirvaneProcessor::MirvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Mirvane", createLayout())
{
    // The curve arrays start out as zeros, so both channels (-1) get a drawing here. It must be
    // stored before storedShapes() is read below, or the Init choice would be made with the zeros.
    const auto natural = makeCurvePreset (CurvePreset::natural);
    setCurve (natural.data(), -1);
    cacheParameterPointers();
    // A new instance plays the factory's Init sound (the defaults), and says so.
    presets.set (PresetChoice::loaded (factoryPresets().front(), history.plainValues(), storedShapes()));
}

MirvaneProcessor::~MirvaneProcessor() = default;

// Looks each parameter up by its text id once, so later reads need no string search. The pointers
// hold because the tree keeps its parameters as long as it lives.
void MirvaneProcessor::cacheParameterPointers()
{
    // Pairs the live value with the default in plain units: JUCE reports the default as 0..1, so
    // MIX gives 0.35, converted to 35. Each id must be one that createLayout() adds, as the
    // default is read through the pointer.
    const auto raw = [this] (const juce::String& id)
    {
        auto* value = apvts.getRawParameterValue (id);
        auto* parameter = apvts.getParameter (id);
        jassert (value != nullptr && parameter != nullptr);
        return RawParameter (value, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    };

    params.mode = raw ("mode");
    params.sync = raw ("sync");
    params.timing = raw ("timing");
    params.linkTime = raw ("linkTime");
    params.linkFeedback = raw ("linkFeedback");
    params.pingPong = raw ("pingPong");
    params.mix = raw ("mix");
    params.color = raw ("color");
    params.width = raw ("width");
    params.spread = raw ("spread");
    params.linkShape = raw ("linkShape");
    params.stackPitch = raw ("stackPitch");
    params.duck = raw ("duck");
    params.drive = raw ("drive");
    params.imager = raw ("imager");
    params.tempo = raw ("tempo");
    params.modRate = raw ("modRate");
    params.modDivision = raw ("modDivision");
    params.modDepth = raw ("modDepth");
    params.modShape = raw ("modShape");
    params.modPhase = raw ("modPhase");
    params.modDrift = raw ("modDrift");

    for (int section = 0; section < numEqSections; ++section)
    {
        params.eqOn[section] = raw (section == 0 ? "preOn" : "postOn");

        for (int band = 0; band < numEqBands; ++band)
        {
            // Bands count from 0 here and from 1 in the id: section 1, band 2 with "Freq" reads
            // "post3Freq".
            auto& b = params.eqBand[section][band];
            b.on = raw (eqParamId (section, band, "On"));
            b.type = raw (eqParamId (section, band, "Type"));
            b.freq = raw (eqParamId (section, band, "Freq"));
            b.gain = raw (eqParamId (section, band, "Gain"));
            b.q = raw (eqParamId (section, band, "Q"));
            b.slope = raw (eqParamId (section, band, "Slope"));
        }
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        const juce::String side = channel == 0 ? "L" : "R";
        params.time[channel] = raw ("time" + side);
        params.division[channel] = raw ("division" + side);
        params.repeats[channel] = raw ("repeats" + side);
    }
}

const juce::String MirvaneProcessor::getName() const { return "Mirvane"; }

double MirvaneProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool MirvaneProcessor::acceptsMidi() const { return false; }
bool MirvaneProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* MirvaneProcessor::createEditor()
{
    return new MirvaneEditor (*this);
}

bool MirvaneProcessor::hasEditor() const { return true; }

// Presets are not offered as host programs: there is one program, and selecting or renaming it
// does nothing.
int MirvaneProcessor::getNumPrograms() { return 1; }
int MirvaneProcessor::getCurrentProgram() { return 0; }
void MirvaneProcessor::setCurrentProgram (int) {}

// VST3 validators reject a program list whose program has no name.
const juce::String MirvaneProcessor::getProgramName (int) { return "Default"; }
void MirvaneProcessor::changeProgramName (int, const juce::String&) {}

bool MirvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Mono to mono and stereo to stereo pass; mono in with stereo out is refused, and so is an
    // output without a matching input.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MirvaneProcessor();
}
