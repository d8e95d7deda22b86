#pragma once

#include "PresetSelection.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>

class MirvaneProcessor;

// The A/B pair: two slots holding whole sounds, one of them the sound that plays. Switching
// keeps the playing sound (with the preset it came from) in its slot and plays the other; a
// slot never visited starts as a copy of the one left. A switch or a copy that changes the
// sound is one undo step. Both slots are saved with the project: the one that plays is the
// state itself, the other rides along in an attribute older loaders ignore.
class SoundSlots
{
public:
    explicit SoundSlots (MirvaneProcessor& p) : processor (p) {}

    static constexpr int a = 0, b = 1;

    int active() const;
    // Plays `slot`; empty when done, else why not (nothing changed then).
    juce::String switchTo (int slot);
    // Slot `to` becomes a copy of slot `from`, whichever of them plays.
    juce::String copy (int from, int to);

    static juce::String letter (int slot) { return slot == a ? "A" : "B"; }

    void writeTo (juce::XmlElement& state) const;
    // After the state's own sound is loaded: the other slot and which one plays (none: A plays
    // and B is still unvisited). A damaged other slot is left unvisited.
    void restoreFrom (const juce::XmlElement& state);
    static void removeAttributes (juce::XmlElement& state);

private:
    struct Held
    {
        juce::XmlElement sound { "Mirvane" };
        PresetChoice choice;
        bool moved = false;  // whether the sound had moved from its preset when it was left
    };

    Held playing() const;
    juce::String play (const Held& held, const juce::String& stepName);

    MirvaneProcessor& processor;
    mutable std::mutex lock;
    int activeSlot = a;
    std::optional<Held> other;  // the slot that does not play, once it holds a sound of its own
};
