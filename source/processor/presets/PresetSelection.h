#pragma once

#include "Preset.h"
#include "processor/ShapeSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class MirvaneProcessor;

// The preset a sound came from and the sound as it was loaded, so the window can say whether
// it has moved since. A value the A/B slots keep for the sound they hold.
struct PresetChoice
{
    std::optional<Preset> preset;  // its name, category and file; the sound itself is not kept
    std::vector<float> valuesAtLoad;
    ShapeSnapshot shapesAtLoad;
    bool movedWhenSaved = false;  // restored from a project whose sound had already moved from it
};

// Which preset the instance last loaded, and whether the sound has moved from it since: kept by
// the processor, so a window opened later shows the same name and mark, and saved with the
// project, so it comes back when the project opens. The message thread changes it; a host may
// ask for the state from any thread, so every read and change holds the lock.
class PresetSelection
{
public:
    explicit PresetSelection (MirvaneProcessor& p) : processor (p) {}

    // Loads a preset as the current one (one undo step); empty when taken, else why not.
    juce::String load (const Preset& preset);
    // The current sound becomes `preset` (just saved as it): the mark goes.
    void adopt (const Preset& preset);
    // The current preset is now called (or filed) otherwise; the sound it is compared with stays.
    void relabel (const Preset& preset);
    // No preset is current any more (its file was deleted); the sound stays as it is.
    void forget();

    std::optional<Preset> current() const;
    // Whether any parameter or drawing differs from the preset as loaded.
    bool modified() const;

    // The whole record, for the A/B slots to keep and give back. A record without the sound
    // as loaded (read from a project) compares with the sound playing when it is restored.
    PresetChoice choice() const;
    void restore (PresetChoice restored);

    // The current preset's name, category, source and mark as attributes of the saved state;
    // `restoreFrom` reads them back once that state's sound is loaded (none: no preset).
    void writeTo (juce::XmlElement& state) const;
    void restoreFrom (const juce::XmlElement& state) { restore (readChoice (state)); }

    // The attributes for any sound's record, and the record they describe (without the sound
    // as loaded); `removeAttributes` leaves the sound alone.
    static void describe (const PresetChoice& choice, bool moved, juce::XmlElement& state);
    static PresetChoice readChoice (const juce::XmlElement& state);
    static void removeAttributes (juce::XmlElement& state);

    std::atomic<bool> keepMix { false };  // loading leaves MIX as it is

private:
    bool modifiedLocked() const;
    void adoptLocked (const Preset& preset, bool movedWhenSaved);

    MirvaneProcessor& processor;
    mutable std::mutex lock;
    PresetChoice chosen;
};
