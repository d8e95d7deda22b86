#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The bundle under test, loaded through JUCE's VST3 hosting the way a DAW loads it.
juce::String bundlePath();
std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 48000.0, int blockSize = 512);

// An impulse on both channels, then silence, `length` samples in all, played through a hosted
// instance in 512-sample blocks (prepared here at `sampleRate`, released after).
juce::AudioBuffer<float> playImpulse (juce::AudioPluginInstance& instance, double sampleRate, int length);

// Index of a hosted parameter by its display name, or -1.
int parameterIndex (juce::AudioPluginInstance& instance, const juce::String& name);

// The component state a host stores in its project, and loading one back the way a host does.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance);
void loadComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component);

// A state block made by an in-process processor (the same code the bundle runs) with the given
// plain parameter values and, when asked, a flat level curve at full level.
juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, float>> plainValues, bool flatCurve = true,
                             int pitch = 0);
