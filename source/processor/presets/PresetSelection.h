#pragma once

#include "Preset.h"
#include "processor/ShapeSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// The preset a sound came from and the sound as it was loaded, so the window can say whether
// it has moved since. A value the A/B slots and the undo history keep for the sounds they hold.
struct PresetChoice
{
    std::optional<Preset> preset;  // its name, category and file; the sound itself is not kept
    std::vector<float> valuesAtLoad;
    ShapeSnapshot shapesAtLoad;
    bool movedWhenSaved = false;  // restored from a project whose sound had already moved from it

    // The record of `preset` just loaded, its sound now `values` and `shapes`.
    static PresetChoice loaded (const Preset& preset, std::vector<float> values, const ShapeSnapshot& shapes);
    // Whether a sound differs from the preset as loaded (never, without a preset).
    bool movedFrom (const std::vector<float>& values, const ShapeSnapshot& shapes) const;
    size_t heapBytes() const;
};

// Which preset the instance last loaded, kept by the processor, so a window opened later shows
// the same name and mark, and saved with the project, so it comes back when the project opens.
// Only the record: the processor loads, compares and tells the host. The message thread changes
// it; a host may ask for the state from any thread, so every read and change holds the lock.
class PresetSelection
{
public:
    std::optional<Preset> current() const;
    PresetChoice choice() const;
    void set (PresetChoice chosen);
    // The current preset is now called (or filed) otherwise; the sound it is compared with stays.
    void relabel (const Preset& preset);

    // The current preset's name, category, file and mark (`moved`) as attributes of the saved
    // state; a state's record is read back with `readChoice` (none: no preset).
    void writeTo (juce::XmlElement& state, bool moved) const;

    // The attributes for any sound's record, and the record they describe (without the sound
    // as loaded); `removeAttributes` leaves the sound alone.
    static void describe (const PresetChoice& choice, bool moved, juce::XmlElement& state);
    static PresetChoice readChoice (const juce::XmlElement& state);
    static void removeAttributes (juce::XmlElement& state);

    std::atomic<bool> keepMix { false };  // loading leaves MIX as it is

private:
    mutable std::mutex lock;
    PresetChoice chosen;
};
