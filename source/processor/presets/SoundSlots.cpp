/*
 * Keeps the idle one of two sounds as a Held value, while the active one lives in the processor
 * itself. A switch captures the playing sound, loads the idle one and only then updates the
 * record, so a refused load leaves both slots as they were. Saving nests the idle sound's XML in
 * an attribute of the active sound's state.
 */
#include "SoundSlots.h"

#include "processor/MirvaneProcessor.h"

namespace
{
const juce::Identifier slotAttribute ("abSlot"), otherAttribute ("abOther");
}

int SoundSlots::active() const
{
    std::lock_guard<std::mutex> held (lock);
    return activeSlot;
}

SoundSlots::Held SoundSlots::playing() const
{
    // The mark is taken now because modified() compares with the live processor and could not
    // answer for this sound once another is loaded.
    return { *processor.soundXml(), processor.presets.choice(), processor.presets.modified() };
}

juce::String SoundSlots::play (const Held& held, const juce::String& stepName)
{
    if (auto whyNot = processor.loadPreset (held.sound, stepName); whyNot.isNotEmpty())
        return whyNot;
    // The sound must be loaded first: a choice without a snapshot takes one from whatever is
    // playing.
    processor.presets.restore (held.choice);
    return {};
}

// The lock is let go while a sound loads: loading runs the host's listeners, and a host may
// ask for the state from one of them.
juce::String SoundSlots::switchTo (int slot)
{
    if (slot != a && slot != b)
        return "there is no slot " + juce::String (slot);
    std::unique_lock<std::mutex> held (lock);
    if (slot == activeSlot)
        return {};
    auto leaving = playing();
    // On the first switch from A to B there is nothing to load: the sound plays on as B, and its
    // capture becomes A.
    if (other.has_value())
    {
        // A copy, since other may not be read once the lock is released.
        const auto arriving = *other;
        held.unlock();
        if (auto whyNot = play (arriving, "Switch to " + letter (slot)); whyNot.isNotEmpty())
            return whyNot;
        held.lock();
    }
    other = std::move (leaving);
    activeSlot = slot;
    return {};
}

juce::String SoundSlots::copy (int from, int to)
{
    if (from == to || (from != a && from != b) || (to != a && to != b))
        return {};
    std::unique_lock<std::mutex> held (lock);
    // Copying from the active slot only overwrites the idle record; nothing is loaded, so the
    // playing sound is untouched.
    if (from == activeSlot)
    {
        other = playing();
        return {};
    }
    if (! other.has_value())
        return {};  // an unvisited slot is the playing sound already
    const auto copied = *other;
    held.unlock();
    return play (copied, "Copy " + letter (from) + " to " + letter (to));
}

void SoundSlots::writeTo (juce::XmlElement& state) const
{
    std::lock_guard<std::mutex> held (lock);
    if (! other.has_value())
        return;
    // The preset attributes go into a copy, which keeps the held sound free of them.
    auto otherState = other->sound;
    PresetSelection::describe (other->choice, other->moved, otherState);
    state.setAttribute (slotAttribute, letter (activeSlot));
    state.setAttribute (otherAttribute, otherState.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

void SoundSlots::restoreFrom (const juce::XmlElement& state)
{
    std::lock_guard<std::mutex> held (lock);
    activeSlot = state.getStringAttribute (slotAttribute) == "B" ? b : a;
    other.reset();
    // A slot this plug-in wrote always carries its drawing; XML cut short is refused whole.
    juce::XmlDocument document (state.getStringAttribute (otherAttribute));
    auto otherState = document.getDocumentElement();
    if (otherState == nullptr || document.getLastParseError().isNotEmpty() || ! otherState->hasTagName (state.getTagName())
        || ! otherState->hasAttribute ("curve"))
    {
        // Without a usable other slot the playing sound counts as A, even if the state said "B".
        activeSlot = a;
        return;
    }
    Held restored;
    restored.choice = PresetSelection::readChoice (*otherState);
    // The idle sound is not playing and cannot be compared, so the saved mark is taken over.
    restored.moved = restored.choice.movedWhenSaved;
    // Must follow readChoice, which needs these attributes.
    PresetSelection::removeAttributes (*otherState);
    restored.sound = *otherState;
    other = std::move (restored);
}

void SoundSlots::removeAttributes (juce::XmlElement& state)
{
    state.removeAttribute (slotAttribute);
    state.removeAttribute (otherAttribute);
}
