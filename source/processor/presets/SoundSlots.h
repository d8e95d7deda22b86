#pragma once

#include "PresetSelection.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

// A whole sound kept aside: every parameter and both drawings (the `<Mirvane>` element), the
// preset it came from, and whether it had moved from that preset when it was put aside.
struct SlotSound
{
    juce::XmlElement sound { "Mirvane" };
    PresetChoice choice;
    bool moved = false;
    size_t bytes = 0;  // about what it takes in memory, for the undo history's bound
};

// Which slot plays and what the other one holds (nothing while it was never visited). Held sounds
// never change once made, so records of the slots (the undo history's) share them.
struct SlotsState
{
    int active = 0;
    std::shared_ptr<const SlotSound> other;

    bool operator== (const SlotsState& o) const { return active == o.active && other == o.other; }
};

// Everything about the sound that is neither a parameter nor the drawing: the slots, and the
// preset the playing sound came from. What an undo step of a load, a switch or a copy restores.
struct SoundSelection
{
    SlotsState slots;
    PresetChoice choice;

    size_t heapBytes() const { return choice.heapBytes() + (slots.other != nullptr ? slots.other->bytes : 0); }
};

// The A/B pair: two slots holding whole sounds, one of them the sound that plays. Only the record:
// the processor switches and copies, and saves both slots with the project (the one that plays
// is the state itself, the other rides along in an attribute older loaders ignore). A host may
// ask for the state from any thread, so every read and change holds the lock.
class SoundSlots
{
public:
    static constexpr int a = 0, b = 1;
    static juce::String letter (int slot) { return slot == a ? "A" : "B"; }

    int active() const;
    SlotsState state() const;
    void set (SlotsState state);

    void writeTo (juce::XmlElement& state) const;
    // After the state's own sound is loaded: the other slot and which one plays (none: A plays
    // and B is still unvisited). A damaged other slot is left unvisited.
    void restoreFrom (const juce::XmlElement& state);
    static void removeAttributes (juce::XmlElement& state);

    // A sound to put aside, its size counted once.
    static std::shared_ptr<const SlotSound> keep (juce::XmlElement sound, PresetChoice choice, bool moved);

private:
    mutable std::mutex lock;
    SlotsState slots;
};
