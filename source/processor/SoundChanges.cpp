// The changes of the whole sound the window makes (a preset loaded, an A/B switch or copy) and
// the preset's record around them.
#include "MirvaneProcessor.h"

namespace
{
const auto nonParameterChange = juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true);

bool isSlot (int slot)
{
    return slot == SoundSlots::a || slot == SoundSlots::b;
}
} // namespace

// One undo step around `change`, which returns why it could not be done (then nothing changed).
template <typename Change>
juce::String MirvaneProcessor::changeWholeSound (const juce::String& stepName, Change&& change)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto before = history.wholeSound();
    if (auto whyNot = change(); whyNot.isNotEmpty())
        return whyNot;
    // Reached only when `change` succeeded, so a refused load leaves no undo step. `before` had to
    // be taken ahead of it, while the old sound was still there.
    history.recordWholeChange (stepName, before);
    updateHostDisplay (nonParameterChange);
    return {};
}

// A record read from a project carries no sound as loaded: it compares with the sound playing.
void MirvaneProcessor::choosePreset (PresetChoice choice)
{
    if (choice.preset.has_value() && choice.valuesAtLoad.empty())
    {
        // The rebuild below replaces the whole record, so the saved flag is held aside and put
        // back. It compares with the values now playing, so the sound must be loaded before this
        // method is called.
        const bool moved = choice.movedWhenSaved;
        choice = PresetChoice::loaded (*choice.preset, history.plainValues(), storedShapes());
        choice.movedWhenSaved = moved;
    }
    presets.set (std::move (choice));
}

juce::String MirvaneProcessor::loadPreset (const Preset& preset)
{
    return changeWholeSound (preset.name, [&] {
        // Gaps in the preset are filled before loading, so parameters it does not name do not keep
        // the previous sound's values.
        if (auto whyNot = loadSound (completeSound (preset.sound, presets.keepMix), true); whyNot.isNotEmpty())
            return whyNot;
        // Read back after the load, so later comparisons start from what the processor holds, not
        // from the preset's text.
        presets.set (PresetChoice::loaded (preset, history.plainValues(), storedShapes()));
        return juce::String();
    });
}

juce::String MirvaneProcessor::switchSlot (int slot)
{
    if (! isSlot (slot))
        return "there is no slot " + juce::String (slot);
    const auto now = slots.state();
    // Choosing the active slot counts as success: an empty text means no error, and no undo step
    // is made.
    if (slot == now.active)
        return {};
    return changeWholeSound ("Switch to " + SoundSlots::letter (slot), [&] {
        // Packed up before the load below overwrites the playing sound and its preset record.
        auto leaving = SoundSlots::keep (*soundXml(), presets.choice(), presetModified());
        // A slot without a sound of its own takes over the playing one, so only the active letter
        // changes.
        if (now.other != nullptr)
        {
            if (auto whyNot = loadSound (completeSound (now.other->sound, false), true); whyNot.isNotEmpty())
                return whyNot;
            choosePreset (now.other->choice);
        }
        // Set last, so a failed load returns with both slots as they were.
        slots.set ({ slot, std::move (leaving) });
        return juce::String();
    });
}

juce::String MirvaneProcessor::copySlot (int from, int to)
{
    if (from == to || ! isSlot (from) || ! isSlot (to))
        return {};
    const auto now = slots.state();
    const auto stepName = "Copy " + SoundSlots::letter (from) + " to " + SoundSlots::letter (to);
    // With A active, A to B only stores the playing sound in the other slot; B to A goes on below
    // and replaces what is heard.
    if (from == now.active)
        return changeWholeSound (stepName, [&] {
            slots.set ({ now.active, SoundSlots::keep (*soundXml(), presets.choice(), presetModified()) });
            return juce::String();
        });
    if (now.other == nullptr)
        return {};  // an unvisited slot is the playing sound already
    return changeWholeSound (stepName, [&] {
        if (auto whyNot = loadSound (completeSound (now.other->sound, false), true); whyNot.isNotEmpty())
            return whyNot;
        choosePreset (now.other->choice);
        return juce::String();
    });
}

void MirvaneProcessor::presetSaved (const Preset& preset)
{
    presets.set (PresetChoice::loaded (preset, history.plainValues(), storedShapes()));
    updateHostDisplay (nonParameterChange);
}

void MirvaneProcessor::presetRenamed (const Preset& preset)
{
    presets.relabel (preset);
    updateHostDisplay (nonParameterChange);
}

void MirvaneProcessor::presetDeleted()
{
    presets.set ({});
    updateHostDisplay (nonParameterChange);
}

bool MirvaneProcessor::presetModified() const
{
    // Uses the stored shapes, so a right drawing silenced by the link is compared too.
    return presets.choice().movedFrom (history.plainValues(), storedShapes());
}

SoundSelection MirvaneProcessor::selection() const
{
    return { slots.state(), presets.choice() };
}

void MirvaneProcessor::restoreSelection (const SoundSelection& restored)
{
    // Puts back the two records only; the sound is not loaded here.
    slots.set (restored.slots);
    presets.set (restored.choice);
}
