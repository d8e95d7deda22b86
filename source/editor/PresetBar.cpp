/*
 * Shows which sound slot and preset are playing, and turns clicks into requests to the processor
 * and the preset files. The processor holds the current preset, the active slot and the keep-mix
 * choice; refresh() reads the slot and preset back, so the buttons follow what really happened and
 * not what was asked for. Requests that can fail return a text that is empty on success, and that
 * text ends in report() or, for a name, in the dialog opened again. Menu and dialogs return before
 * the user answers, so their actions hold a SafePointer and do nothing once the bar is gone.
 */
#include "PresetBar.h"

#include "look/JuceCompat.h"
#include "look/DescribedMenuItem.h"
#include "look/MirvaneLook.h"
#include "processor/presets/FactoryBank.h"

namespace
{
// Fixed widths in pixels: the two slots, the gap and the two arrows take 81 together, and the name
// button gets the rest.
constexpr int arrowWidth = 18, slotWidth = 21, slotGap = 3;
// The name's size: a little smaller than the buttons' text, and smaller still, down to the
// smallest, for a long name to show whole; only a name too long even then is cut.
constexpr float nameHeight = 14.0f, smallestNameHeight = 11.0f, nameHeightStep = 0.5f;
// Taken off the button's width once, for both sides together: a button of 139 leaves 129 for the
// text.
constexpr float namePadding = 10.0f;
constexpr const char* noPreset = "Presets";

// The name on one line: cut with an ellipsis where it would not fit the button. The longest
// prefix that fits is found by halving, so a long name costs a few measurements, not one per
// character.
juce::String fitted (const juce::String& text, const juce::Font& font, float width)
{
    // A text that fits is returned untouched, so the search below starts with one that is known to
    // be too wide.
    if (compat::textWidth (font, text) <= width)
        return text;
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // The trim keeps a cut just after a space from leaving a gap before the ellipsis.
    const auto withEllipsis = [&] (int length) { return text.substring (0, length).trimEnd() + ellipsis; };
    // Two prefix lengths close in on each other: `fits` is the longest found to fit, `fitsNot` the
    // shortest found too long. With 8 characters of which 5 fit, the middles are 4 (fits), 6 (too
    // long) and 5 (fits), and the search ends at 5 and 6. Length 0 is taken to fit without being
    // measured.
    int fits = 0, fitsNot = text.length();
    while (fitsNot - fits > 1)
    {
        // The conditional below chooses which of the two bounds is assigned, so each round moves
        // exactly one of them to the middle.
        const int middle = (fits + fitsNot) / 2;
        (compat::textWidth (font, withEllipsis (middle)) <= width ? fits : fitsNot) = middle;
    }
    // Where not even one character fits, this is the ellipsis alone.
    return withEllipsis (fits);
}

// A name dialog opens ready for typing: its name field focused, the text selected.
void typeStraightInto (juce::AlertWindow& dialog)
{
    // Call this after enterModalState(): a component can take the keyboard focus only once it is
    // showing.
    if (auto* name = dialog.getTextEditor ("name"))
    {
        name->grabKeyboardFocus();
        name->selectAll();
    }
}

// A box over the bar in the window's own look (the framework's own cuts its icon off), deleted
// when dismissed. The first button takes Return, the last (Cancel, or a lone OK) returns 0 and
// takes Escape; the others return their index from 1.
void openBox (juce::Component& owner, const juce::String& title, const juce::String& message,
                            juce::MessageBoxIconType icon, const juce::StringArray& buttons, std::function<void (int)> onResult)
{
    // Nothing here deletes the box; the `true` that closes the enterModalState() call hands that
    // to the framework, on dismissal.
    auto* box = new juce::AlertWindow (title, message, icon, &owner);
    box->setLookAndFeel (&owner.getLookAndFeel());
    for (int i = 0; i < buttons.size(); ++i)
    {
        // With { "Replace", "Cancel" }, Replace returns 1 and Cancel 0. A lone OK is first and
        // last at once, so it returns 0 and has Return as its shortcut.
        const bool last = i == buttons.size() - 1;
        box->addButton (buttons[i], last ? 0 : i + 1, juce::KeyPress (i == 0 ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
    }
    // The call returns while the box is still open, so the lambda keeps its own copy of
    // `onResult`.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result) {
        // report() passes no callback, and calling an empty std::function would throw.
        if (onResult != nullptr)
            onResult (result);
    }), true);
}

// What a factory preset is for (the record of the current preset keeps only its name and place).
juce::String descriptionOf (const Preset& preset)
{
    // A user's preset gets no description even if its name and category match a factory one.
    if (! preset.factory)
        return {};
    for (const auto& factory : factoryPresets())
        if (factory.name == preset.name && factory.category == preset.category)
            return factory.description;
    return {};
}

// All four must match, so a user's preset named like a factory one, in a category of the same
// name, is still a different preset. The description is left out, because the record of the
// current preset does not keep it.
bool samePreset (const Preset& a, const Preset& b)
{
    return a.factory == b.factory && a.name == b.name && a.category == b.category && a.file == b.file;
}
} // namespace

// Wires up the buttons and leaves their state and the preset's name to refresh().
PresetBar::PresetBar (MirvaneProcessor& p) : processor (p)
{
    for (auto slot : { SoundSlots::a, SoundSlots::b })
    {
        auto& button = slot == SoundSlots::a ? slotA : slotB;
        const auto letter = SoundSlots::letter (slot);
        button.setButtonText (letter);
        // A click must not light the button by itself: refresh() does, from the slot that is
        // active, so a refused switch leaves the right one lit.
        button.setClickingTogglesState (false);
        button.setTooltip ("Sound " + letter + " (the menu copies one slot to the other)");
        // `slot` is captured by value, as the loop variable is gone by the time of a click.
        button.onClick = [this, slot] { switchTo (slot); };
    }
    slotA.setConnectedEdges (juce::Button::ConnectedOnRight);
    slotB.setConnectedEdges (juce::Button::ConnectedOnLeft);
    previous.setButtonText (juce::String::fromUTF8 ("\xe2\x97\x82"));  // small left-pointing triangle
    next.setButtonText (juce::String::fromUTF8 ("\xe2\x96\xb8"));
    previous.setConnectedEdges (juce::Button::ConnectedOnRight);
    nameButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    next.setConnectedEdges (juce::Button::ConnectedOnLeft);
    previous.setTooltip ("Previous preset");
    next.setTooltip ("Next preset");
    previous.onClick = [this] { step (-1); };
    next.onClick = [this] { step (1); };
    // Inside the window, so the factory presets' descriptions show as tooltips there.
    nameButton.onClick = [this] {
        // The menu is built anew for each click, so its ticks, its enabled items and the files it
        // lists are those of that moment.
        menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton).withParentComponent (getTopLevelComponent()));
    };
    for (auto* b : { &slotA, &slotB, &previous, &nameButton, &next })
    {
        // Without the focus these buttons are passed over by Tab and cannot be pressed with Space
        // or Return, which stay free for the window and the host.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    // The name button has no width yet, so the name is fitted properly only when resized() runs
    // this again.
    refresh();
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    slotA.setBounds (area.removeFromLeft (slotWidth));
    slotB.setBounds (area.removeFromLeft (slotWidth));
    area.removeFromLeft (slotGap);
    previous.setBounds (area.removeFromLeft (arrowWidth));
    next.setBounds (area.removeFromRight (arrowWidth));
    nameButton.setBounds (area);
    // The text may be unchanged while its room is not; clearing this gets refresh() past its early
    // return, so the name is fitted again.
    fullName = {};
    refresh();
}

// The window's tick calls this every 16 ms, so everything that measures text comes after the check
// for a changed text.
void PresetBar::refresh()
{
    const int playing = processor.slots.active();
    // Without a notification, showing the state cannot be taken for a click.
    slotA.setToggleState (playing == SoundSlots::a, juce::dontSendNotification);
    slotB.setToggleState (playing == SoundSlots::b, juce::dontSendNotification);

    const auto current = processor.presets.current();
    const auto text = current.has_value() ? current->name + (processor.presetModified() ? " *" : "") : juce::String (noPreset);
    if (text == fullName)
        return;
    fullName = text;
    const float room = (float) nameButton.getWidth() - namePadding;
    // Tries 14, 13.5 and so on down to 11. The loop stops at 11 whether or not the text fits
    // there; fitted() then does the cutting.
    float height = nameHeight;
    while (height > smallestNameHeight && compat::textWidth (compat::font (height), text) > room)
        height -= nameHeightStep;
    const auto font = compat::font (height);
    // The button carries the height the text was measured at; drawn at another height, the fitted
    // text could overflow or be cut too early.
    nameButton.getProperties().set (MirvaneLook::fontHeightProperty, height);
    // The mark is split off so that a cut falls on the name and the star stays visible, as in
    // "Long na… *". A preset whose own name ends in " *" loses nothing, since the same two
    // characters are put back.
    const auto modifiedMark = current.has_value() && text.endsWith (" *") ? juce::String (" *") : juce::String();
    const auto name = text.dropLastCharacters (modifiedMark.length());
    nameButton.setButtonText (fitted (name, font, room - compat::textWidth (font, modifiedMark)) + modifiedMark);
    // The whole name on hover, with its description.
    if (current.has_value())
    {
        const auto description = descriptionOf (*current);
        nameButton.setTooltip (current->category + ": " + text + (description.isNotEmpty() ? "\n" + description : juce::String()));
    }
    else
        nameButton.setTooltip ("Presets: load, save, rename, delete");
}

// Returns a fresh list with the factory presets first; this order is the one the arrows walk.
std::vector<Preset> PresetBar::everyPreset (const PresetFiles::Listing& user) const
{
    std::vector<Preset> all (factoryPresets());
    all.insert (all.end(), user.presets.begin(), user.presets.end());
    return all;
}

// Moves by `delta` from the current preset through the whole list, factory and user's alike, and
// wraps at both ends.
void PresetBar::step (int delta)
{
    const auto all = everyPreset (files.listing());
    const int count = (int) all.size();
    int at = -1;
    if (const auto current = processor.presets.current())
        for (int i = 0; i < count && at < 0; ++i)
            if (samePreset (all[(size_t) i], *current))
                at = i;
    // In C++ the remainder of a negative number is negative, hence the added count: with 10
    // presets, back from 0 gives -1, then 9, and forward from 9 gives 0. If the current preset is
    // not in the list, next starts at the first and previous at the last.
    const int target = at < 0 ? (delta > 0 ? 0 : count - 1) : ((at + delta) % count + count) % count;
    load (all[(size_t) target]);
}

// The arrows and the menu both load through here, so a refusal is reported the same way for both.
void PresetBar::load (const Preset& preset)
{
    if (const auto whyNot = processor.loadPreset (preset); whyNot.isNotEmpty())
        report ("\"" + preset.name + "\" cannot be loaded: " + whyNot);
    refresh();
}

// The owner's handler gets the text if one is set; the box is the fallback.
void PresetBar::report (const juce::String& problem)
{
    if (onProblem != nullptr)
        onProblem (problem);
    else
        openBox (*this, "Presets", problem, juce::MessageBoxIconType::WarningIcon, { "OK" }, nullptr);
}

// True also means that there is a current preset, which askSaveAs() relies on when it reads the
// category.
bool PresetBar::currentIsUsers() const
{
    const auto current = processor.presets.current();
    return current.has_value() && ! current->factory;
}

juce::PopupMenu PresetBar::menu()
{
    const auto& user = files.reread();
    const auto all = everyPreset (user);
    const juce::Component::SafePointer<PresetBar> bar (this);
    const auto current = processor.presets.current();

    // Categories in the order their first preset comes.
    std::vector<std::pair<juce::String, juce::PopupMenu>> factory, mine;
    for (const auto& preset : all)
    {
        // Factory and user's groups are kept apart, so a category name used by both gives two
        // submenus.
        auto& groups = preset.factory ? factory : mine;
        auto group = std::find_if (groups.begin(), groups.end(), [&] (const auto& g) { return g.first == preset.category; });
        // A category not met before is added at the end: presets in Tape, Space, Tape give the
        // submenus Tape, with two items, and Space.
        if (group == groups.end())
            group = groups.insert (groups.end(), { preset.category, {} });
        const bool ticked = current.has_value() && samePreset (preset, *current);
        juce::PopupMenu::Item item (preset.name);
        // The preset is captured by value, because the list it comes from ends with this method
        // while the menu is still open.
        item.setTicked (ticked).setAction ([bar, preset] {
            if (bar != nullptr)
                bar->load (preset);
        });
        // The item shares ownership of the component by reference count, so it needs no delete
        // here.
        if (preset.description.isNotEmpty())
            item.setCustomComponent (new DescribedMenuItem (preset.name, preset.description));
        group->second.addItem (std::move (item));
    }

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");
    for (auto& [category, items] : factory)
        menu.addSubMenu (category, items);
    // The header also appears without any user's preset when there is a note about the files to
    // show under it.
    if (! mine.empty() || ! user.unreadable.isEmpty() || user.cutShort)
        menu.addSectionHeader ("Yours");
    for (auto& [category, items] : mine)
        menu.addSubMenu (category, items);
    if (! user.unreadable.isEmpty())
        menu.addItem (juce::String (user.unreadable.size()) + (user.unreadable.size() == 1 ? " preset file" : " preset files")
                          + " could not be read",
                      false, false, [] {});
    if (user.cutShort)
        menu.addItem ("Not all listed: a folder over " + juce::String (PresetFiles::Listing::maxEntriesPerFolder) + " files or too deep",
                      false, false, [] {});

    menu.addSeparator();
    // Wraps a method without parameters in the check that the bar still exists. askSaveAs() and
    // askRename() cannot go through it: their default arguments are not part of a pointer to
    // member, so they have lambdas of their own.
    const auto later = [bar] (void (PresetBar::*action)()) {
        return [bar, action] {
            if (bar != nullptr)
                (bar.getComponent()->*action)();
        };
    };
    menu.addItem ("Save", currentIsUsers(), false, [bar] {
        if (bar != nullptr)
            if (const auto problem = bar->save(); problem.isNotEmpty())
                bar->report (problem);
    });
    menu.addItem ("Save As...", [bar] {
        if (bar != nullptr)
            bar->askSaveAs();
    });
    // askRename() and askDelete() read the current preset without checking for one, so Rename and
    // Delete are enabled only while a user's preset is current.
    menu.addItem ("Rename...", currentIsUsers(), false, [bar] {
        if (bar != nullptr)
            bar->askRename();
    });
    menu.addItem ("Delete...", currentIsUsers(), false, later (&PresetBar::askDelete));
    menu.addSeparator();
    menu.addItem ("Copy A to B", [bar] {
        if (bar != nullptr)
            bar->copySlot (SoundSlots::a, SoundSlots::b);
    });
    menu.addItem ("Copy B to A", [bar] {
        if (bar != nullptr)
            bar->copySlot (SoundSlots::b, SoundSlots::a);
    });
    menu.addSeparator();
    // The tick shows the setting as the menu opens; the click flips the value held at that time.
    menu.addItem ("Keep mix when loading", true, processor.presets.keepMix, [bar] {
        if (bar != nullptr)
            bar->processor.presets.keepMix = ! bar->processor.presets.keepMix;
    });
    return menu;
}

// Writes the sound as it is now; soundXml() must not return null here, as it is dereferenced at
// once.
juce::String PresetBar::saveAs (const juce::String& name, const juce::String& category, bool replace)
{
    return adopt (files.saveAs (*processor.soundXml(), name, category, replace));
}

juce::String PresetBar::save()
{
    const auto current = processor.presets.current();
    if (! current.has_value())
        return "There is no preset to save into: use Save As.";
    return adopt (files.save (*current, *processor.soundXml()));
}

// Takes in the result of both kinds of save. The test is on the preset, not on the problem, so an
// outcome that has both is made known to the processor and its problem still reaches the caller.
juce::String PresetBar::adopt (const UserPresets::Outcome& outcome)
{
    if (outcome.preset.has_value())
        processor.presetSaved (*outcome.preset);
    refresh();
    return outcome.problem;
}

juce::String PresetBar::rename (const juce::String& newName)
{
    const auto current = processor.presets.current();
    if (! current.has_value())
        return "There is no preset to rename.";
    const auto outcome = files.rename (*current, newName);
    // This does not go through adopt(): a rename writes no sound, so the processor is told of a
    // rename and not of a save.
    if (outcome.preset.has_value())
        processor.presetRenamed (*outcome.preset);
    refresh();
    return outcome.problem;
}

juce::String PresetBar::remove()
{
    const auto current = processor.presets.current();
    if (! current.has_value())
        return "There is no preset to delete.";
    // The file goes first: if it cannot be removed, the processor keeps its current preset and the
    // caller gets the reason.
    if (const auto problem = files.remove (*current); problem.isNotEmpty())
        return problem;
    processor.presetDeleted();
    refresh();
    return {};
}

void PresetBar::switchTo (int slot)
{
    if (const auto whyNot = processor.switchSlot (slot); whyNot.isNotEmpty())
        report ("Sound " + SoundSlots::letter (slot) + " cannot be played: " + whyNot);
    refresh();
}

void PresetBar::copySlot (int from, int to)
{
    if (const auto whyNot = processor.copySlot (from, to); whyNot.isNotEmpty())
        report ("Sound " + SoundSlots::letter (from) + " cannot be copied: " + whyNot);
    refresh();
}

// The name dialogs stay with the user until a name is taken: a name refused (empty, or taken
// already) opens the dialog again with the reason above the name as it was typed.
void PresetBar::askSaveAs (const juce::String& problem, const juce::String& typedName, const juce::String& typedCategory)
{
    // A non-empty `problem` is what marks a second try; the first opening has none and takes its
    // texts from the current preset.
    const auto message = (problem.isNotEmpty() ? problem + "\n" : juce::String()) + "A name and a category for this sound:";
    auto* dialog = new juce::AlertWindow ("Save preset", message, juce::MessageBoxIconType::NoIcon, this);
    dialog->getProperties().set (refusalProperty, problem);
    dialog->setLookAndFeel (&getLookAndFeel());
    const auto current = processor.presets.current();
    const auto name = problem.isNotEmpty() ? typedName : current.has_value() ? current->name : juce::String();
    // A sound that comes from a factory preset is offered "User", not the factory category.
    const auto category = problem.isNotEmpty() ? typedCategory : currentIsUsers() ? current->category : juce::String ("User");
    dialog->addTextEditor ("name", name, "Name");
    dialog->addTextEditor ("category", category, "Category");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    const juce::Component::SafePointer<PresetBar> bar (this);
    // The dialog is deleted only after this callback has run, so its fields can still be read
    // through the plain pointer.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([bar, dialog] (int result) {
        if (result != 1 || bar == nullptr)
            return;
        const auto name = dialog->getTextEditorContents ("name");
        const auto category = dialog->getTextEditorContents ("category");
        // The name is checked trimmed but handed back as typed.
        if (name.trim().isEmpty())
            return bar->askSaveAs ("A preset needs a name.", name, category);
        const auto there = bar->files.existing (name, category);
        if (! there.has_value())
        {
            // `replace` is false here, so only a yes to the question below can ask for a file to
            // be overwritten.
            if (const auto problem = bar->saveAs (name, category, false); problem.isNotEmpty())
                bar->askSaveAs (problem, name, category);
            return;
        }
        // Cancel here ends the whole save without reopening the name dialog. The name and category
        // are copied into the callback, as the dialog they came from is gone by then.
        openBox (*bar, "Replace preset?",
                 "\"" + there->name + "\" is already in " + there->category + " (" + there->file.getFileName() + "). Replace it?",
                 juce::MessageBoxIconType::QuestionIcon, { "Replace", "Cancel" }, [bar, name, category] (int replace) {
                     if (replace == 1 && bar != nullptr)
                         if (const auto problem = bar->saveAs (name, category, true); problem.isNotEmpty())
                             bar->report (problem);
                 });
    }), true);
    typeStraightInto (*dialog);
}

void PresetBar::askRename (const juce::String& problem, const juce::String& typedName)
{
    const auto message = (problem.isNotEmpty() ? problem + "\n" : juce::String()) + "A new name:";
    auto* dialog = new juce::AlertWindow ("Rename preset", message, juce::MessageBoxIconType::NoIcon, this);
    dialog->getProperties().set (refusalProperty, problem);
    dialog->setLookAndFeel (&getLookAndFeel());
    dialog->addTextEditor ("name", problem.isNotEmpty() ? typedName : processor.presets.current()->name, "Name");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    const juce::Component::SafePointer<PresetBar> bar (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([bar, dialog] (int result) {
        if (result != 1 || bar == nullptr)
            return;
        const auto name = dialog->getTextEditorContents ("name");
        // A blank name is refused before rename() is called. Any refusal opens a new dialog with
        // the reason; an empty problem ends the exchange.
        if (const auto problem = name.trim().isEmpty() ? juce::String ("A preset needs a name.") : bar->rename (name); problem.isNotEmpty())
            bar->askRename (problem, name);
    }), true);
    typeStraightInto (*dialog);
}

void PresetBar::askDelete()
{
    const juce::Component::SafePointer<PresetBar> bar (this);
    openBox (*this, "Delete preset?", "Delete \"" + processor.presets.current()->name + "\" from your presets?",
             juce::MessageBoxIconType::QuestionIcon, { "Delete", "Cancel" }, [bar] (int result) {
                 // Cancel and Escape give 0 and leave the preset alone.
                 if (result == 1 && bar != nullptr)
                     if (const auto problem = bar->remove(); problem.isNotEmpty())
                         bar->report (problem);
             });
}
