#pragma once

#include "processor/MirvaneProcessor.h"
#include "look/LeftClickOnly.h"
#include "processor/presets/UserPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The header's preset bar: the A/B slots, previous and next arrows through the list (the factory
// bank, then the user's presets, wrapping), and the current preset's name, with a "*" once the
// sound has moved from it; a click on the name opens the menu: the factory categories, the
// user's categories, Save, Save As..., Rename..., Delete..., the A/B copies and "Keep mix when
// loading". The user's folder is read afresh when the menu opens and when an arrow finds that it
// changed, so files added or removed by hand show up. The files themselves are `UserPresets`'
// business; the bar asks and shows the answer.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar (MirvaneProcessor& p);

    // Per timer tick: the name, its mark and the playing slot, repainted only when they change.
    void refresh();
    void step (int delta);
    // The menu as shown (its actions load, save and delete).
    juce::PopupMenu menu();

    // What the menu's dialogs do once answered; empty when done, else what went wrong.
    juce::String saveAs (const juce::String& name, const juce::String& category, bool replace);
    juce::String save();
    juce::String rename (const juce::String& newName);
    juce::String remove();
    void switchTo (int slot);
    void copySlot (int from, int to);

    // The name with its mark, whole (the button cuts a long one short).
    juce::String shownName() const { return fullName; }
    void resized() override;

    // The name dialogs; `problem` (a name refused) opens them again with the name as typed.
    void askSaveAs (const juce::String& problem = {}, const juce::String& typedName = {}, const juce::String& typedCategory = {});
    void askRename (const juce::String& problem = {}, const juce::String& typedName = {});
    // The dialog's property holding the reason it opened again, if it did.
    static constexpr const char* refusalProperty = "refusal";

    // Shows a problem to the user (a message box in the window); tests listen here instead.
    std::function<void (const juce::String&)> onProblem;

    LeftClickOnly<juce::TextButton> slotA, slotB, previous, nameButton, next;

private:
    std::vector<Preset> everyPreset (const PresetFiles::Listing& user) const;
    void load (const Preset& preset);
    void report (const juce::String& problem);
    juce::String adopt (const UserPresets::Outcome& outcome);
    void askDelete();
    bool currentIsUsers() const;

    MirvaneProcessor& processor;
    UserPresets files;
    juce::String fullName;
};
