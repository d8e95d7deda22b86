/*
 * Holds the A/B record and stores the slot that is not playing as XML text inside an attribute of
 * the playing sound's state. keep freezes a sound into a shared, constant object, so copying the
 * slots under the lock copies only a pointer and a number. writeTo and restoreFrom mirror each
 * other, with the preset's record travelling as attributes on the nested element.
 */
#include "SoundSlots.h"

#include "processor/files/XmlGate.h"

namespace
{
const juce::Identifier slotAttribute ("abSlot"), otherAttribute ("abOther");
}

int SoundSlots::active() const
{
    std::lock_guard<std::mutex> held (lock);
    return slots.active;
}

SlotsState SoundSlots::state() const
{
    std::lock_guard<std::mutex> held (lock);
    return slots;
}

void SoundSlots::set (SlotsState state)
{
    std::lock_guard<std::mutex> held (lock);
    slots = std::move (state);
}

std::shared_ptr<const SlotSound> SoundSlots::keep (juce::XmlElement sound, PresetChoice choice, bool moved)
{
    auto kept = std::make_shared<SlotSound>();
    // Counted before the moves below empty both arguments; the length of the XML text stands in
    // for the element's real size.
    kept->bytes = sizeof (SlotSound) + choice.heapBytes()
                + (size_t) sound.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8();
    kept->sound = std::move (sound);
    kept->choice = std::move (choice);
    kept->moved = moved;
    return kept;
}

void SoundSlots::writeTo (juce::XmlElement& state) const
{
    // Copies the record and releases the lock, so the slow XML work does not hold up other
    // threads.
    const auto kept = this->state();
    if (kept.other == nullptr)
        return;
    auto otherState = kept.other->sound;
    PresetSelection::describe (kept.other->choice, kept.other->moved, otherState);
    state.setAttribute (slotAttribute, letter (kept.active));
    state.setAttribute (otherAttribute, otherState.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

// The other slot is outside text like the state around it: checked before it is parsed.
void SoundSlots::restoreFrom (const juce::XmlElement& state)
{
    SlotsState restored;
    juce::String whyNot;
    auto otherState = XmlGate::parse (state.getStringAttribute (otherAttribute), whyNot);
    // A slot this plug-in wrote always carries its drawing.
    if (otherState != nullptr && otherState->hasTagName (state.getTagName()) && otherState->hasAttribute ("curve"))
    {
        restored.active = state.getStringAttribute (slotAttribute) == "B" ? b : a;
        // The record is read before its attributes are stripped, and both come before keep, so the
        // kept sound and its byte count are free of them.
        auto choice = PresetSelection::readChoice (*otherState);
        const bool moved = choice.movedWhenSaved;
        PresetSelection::removeAttributes (*otherState);
        restored.other = keep (std::move (*otherState), std::move (choice), moved);
    }
    // Also reached when the text was refused: the default record then replaces the old slots, with
    // A active and B empty.
    set (std::move (restored));
}

void SoundSlots::removeAttributes (juce::XmlElement& state)
{
    state.removeAttribute (slotAttribute);
    state.removeAttribute (otherAttribute);
}
