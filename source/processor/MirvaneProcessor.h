#pragma once

#include "CurvePreset.h"
#include "EditHistory.h"
#include "presets/PresetSelection.h"
#include "presets/SoundSlots.h"
#include "LevelMeters.h"
#include "ParameterPointers.h"
#include "ShapeSnapshot.h"
#include "engine/DelayEngine.h"
#include "engine/DisplayFeed.h"
#include "engine/Ducker.h"
#include "engine/eq/EqSection.h"
#include "engine/StereoWidth.h"
#include "engine/DelayTiming.h"
#include "engine/DriveStage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in instance a host creates: identity, buses, parameters and the audio callback.
class MirvaneProcessor : public juce::AudioProcessor
{
public:
    MirvaneProcessor();
    ~MirvaneProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The loader behind setStateInformation: loads a usable block, or changes nothing and
    // says why the block was refused. Empty when it was taken.
    juce::String loadState (const void* data, int sizeInBytes);
    // A saved state: its sound, then the preset it came from and the A/B slots.
    juce::String loadStateXml (const juce::XmlElement& xml);
    // The state as an XML element: the sound, the current preset's name and the A/B slots.
    std::unique_ptr<juce::XmlElement> stateXml();
    // The sound alone, as presets and the A/B slots keep it: every parameter and both
    // channels' drawings.
    std::unique_ptr<juce::XmlElement> soundXml();

    // Changes of the whole sound, from the message thread, each one undo step that restores the
    // parameters, the drawing, both slots and the preset's name together; every parameter they
    // move reaches the host inside a gesture, and the host hears that the state changed.
    // Empty when done, else why not (nothing changed then).
    // Loads a preset as the current one; with "Keep mix when loading" on, MIX stays as it is.
    juce::String loadPreset (const Preset& preset);
    // Plays `slot`: the sound that played stays in its slot; a slot never visited starts as a copy.
    juce::String switchSlot (int slot);
    // Slot `to` becomes a copy of slot `from`, whichever of them plays.
    juce::String copySlot (int from, int to);

    // The current preset was saved as, renamed to, or (with none) deleted from the user's files:
    // the host hears of it, as the name is part of the project.
    void presetSaved (const Preset& preset);
    void presetRenamed (const Preset& preset);
    void presetDeleted();
    // Whether the sound has moved from the preset it was loaded from.
    bool presetModified() const;

    // The slots and the playing sound's preset, as an undo step keeps them.
    SoundSelection selection() const;
    void restoreSelection (const SoundSelection& selection);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The drawn shapes. Channel -1 writes both channels, 0 or 1 one of them, anything else nothing.
    void setCurve (const float* values, int channel);
    void setPitch (const int* values, int channel);
    // Pans (0..1 from the repeat's own side) and tones (-1 dark .. +1 thin), one a repeat.
    void setPan (const float* values, int channel);
    void setTone (const float* values, int channel);
    // The set a PITCH stroke snaps to (PitchSnap::Set), kept with the drawing; the host hears of a change.
    int pitchSnap() const { return snapSet.load(); }
    void setPitchSnap (int set);
    LevelCurve getCurve (int channel) const;
    PitchSteps getPitch (int channel) const;
    // What the engine plays and the views show, with the "Link Shape" rule applied.
    ShapeSnapshot linkedShapes() const;
    // Both channels' drawings as stored, the right one too while linked.
    ShapeSnapshot storedShapes() const;
    // A completed edit of the drawing in the window (never one per mouse event), from the
    // message thread: when the drawing differs from `before`, it becomes an undo step named
    // `stepName` and the host hears that the project changed (the shapes are not parameters,
    // so nothing else marks its project modified). `answersParameter` names the parameter
    // whose change the edit follows from (the drawing copied when LINK L/R goes on).
    void shapesEdited (const juce::String& stepName, const ShapeSnapshot& before, int answersParameter = -1);

    // The echo grid the engine plays this block; the editor calls it to show the same times.
    DelayTiming computeTiming() const;
    // The tempo SYNC plays at: the host's where this block's position brings one, else the
    // instance's own (the "tempo" parameter, saved with the project).
    struct TempoInUse
    {
        double bpm;
        bool fromHost;
    };
    TempoInUse tempoInUse() const;
    // How the MOD section moves the repeats this block: its rate in Hz (with SYNC on, one cycle a
    // "modDivision" note value at the tempo in use), depth, shape, phase and drift.
    ModulationSettings modulationSettings() const;
    // The six bands of the Pre (0) or Post (1) equaliser as the parameters set them.
    EqBandSet getEqBands (int section) const;

    static constexpr double tailSeconds = 20.0;

    // Display feed: the repeat input after the Pre EQ, the repeats after drive and Post EQ.
    AnalyserFifo analyserInput;
    AnalyserFifo analyserOutput;

    juce::AudioProcessorValueTreeState apvts;
    // The host's tempo from the last block's position; 0 where it brought none.
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<double> engineSampleRate { 48000.0 };

    // The window's undo history; it outlives every window and goes when a host loads a state.
    EditHistory history { *this };
    // The preset the window last loaded or saved.
    PresetSelection presets;
    // The A/B pair of sounds.
    SoundSlots slots;

    // One level summary per 64 output samples, for the scope.
    LevelFrameFifo levelFrames;
    // Input and output peaks and the ducker's reduction, for the meters.
    LevelMeters meters;

    std::atomic<float> levelCurves[2][curvePointCount] {};
    std::atomic<int> pitchSteps[2][pitchSlotCount] {};
    StoredLanes panLanes {};
    StoredLanes toneLanes {};

    // Transport as the display feed sees it: 0 stopped, 1 playing, 2 no play head.
    int transportState() const { return transport; }
    ParameterPointers params;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void cacheParameterPointers();
    void loadShapes (const juce::XmlElement& xml);
    // Stores a lane's values, each clamped to lowest..1 (a non-number as 0).
    static void setLane (StoredLanes& lanes, const float* values, int channel, float lowest);
    // With `asGestures`, every parameter the load moves is wrapped in a gesture for the host.
    juce::String loadSound (const juce::XmlElement& xml, bool asGestures = false);
    // A preset's or a slot's sound with what it lacks filled in: a parameter it does not name
    // takes its default, a missing or damaged drawing the plain one; with `keepMix`, MIX as it is.
    juce::XmlElement completeSound (const juce::XmlElement& sound, bool keepMix) const;
    std::vector<juce::RangedAudioParameter*> parametersMovedBy (const juce::ValueTree& state);
    template <typename Change>
    juce::String changeWholeSound (const juce::String& stepName, Change&& change);
    void choosePreset (PresetChoice choice);
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int channels);
    void readHostPosition();

    void mixAndFeedDisplay (juce::AudioBuffer<float>& buffer, int start, int numSamples, int channels);

    DelayEngine engine;
    DriveStage drive;
    EqSection preEq;
    EqSection postEq;
    StereoWidth stereoWidth;
    Ducker ducker;
    juce::AudioBuffer<float> repeatInput;
    juce::AudioBuffer<float> wet;
    int preparedBlockSize = 0;
    float previousMix = -1.0f;  // below zero: no block played yet
    int transport = 2;
    std::atomic<int> snapSet { 0 };  // see pitchSnap()

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirvaneProcessor)
};
