// The controls as producers expect them from any plug-in: a right-click never edits, Shift makes
// a drag ten times finer, a typed value is one undo step, the bubbles carry units.
#include "editor/TapTempo.h"
#include "OnScreen.h"
#include "Pictures.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "editor/MirvaneEditor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf (MirvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

const juce::ModifierKeys rightHeld { juce::ModifierKeys::rightButtonModifier };

void press (juce::Component& target, juce::ModifierKeys mods)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseEventAt (target, centre, mods));
    target.mouseUp (mouseEventAt (target, centre, mods.withoutMouseButtons()));
}

// A drag straight up by `pixels` on a knob, with the given keys held throughout.
void dragUp (juce::Slider& knob, float pixels, juce::ModifierKeys mods = leftHeld)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventAt (knob, centre, mods));
    for (float moved = 4.0f; moved <= pixels; moved += 4.0f)
        knob.mouseDrag (mouseEventAt (knob, centre.translated (0.0f, -moved), mods));
    knob.mouseUp (mouseEventAt (knob, centre.translated (0.0f, -pixels), mods.withoutMouseButtons()));
}

class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest() : h (48000.0, 512, 2, false)
    {
        h.set ("sync", 0.0f);
        editor = std::make_unique<MirvaneEditor> (*h.processor);
        editor->tick();
    }

    float value (const char* id) const { return h.processor->apvts.getRawParameterValue (id)->load(); }

    ProcessorHarness h;
    std::unique_ptr<MirvaneEditor> editor;
};
// Pixels of two pictures of the same size further apart than `threshold`.
int changedPixels (const juce::Image& a, const juce::Image& b, int threshold)
{
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            changed += colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > threshold ? 1 : 0;
    return changed;
}

// The window as drawn while `knob` is dragged up a little, its bubble showing.
juce::Image drawnWhileDragged (MirvaneEditor& e, Knob& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventAt (knob, centre, leftHeld));
    knob.mouseDrag (mouseEventAt (knob, centre.translated (0.0f, -8.0f), leftHeld));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto shown = renderComponent (e);
    knob.mouseUp (mouseEventAt (knob, centre.translated (0.0f, -8.0f), {}));
    return shown;
}
} // namespace

// A right-click on a bar, on a switch, on the A/B and undo buttons or on a knob leaves the sound
// (and so the saved state) as it was; the bar's menu and the knob's menu offer what they should.
TEST_F (ControlsTest, RightClickNeverEdits)
{
    auto& e = *editor;
    const auto before = stateOf (*h.processor);
    auto& view = e.repeatView;
    view.mouseDown (mouseEventAt (view, { view.getWidth() * 0.2f, view.getHeight() * 0.8f }, rightHeld));
    view.mouseDrag (mouseEventAt (view, { view.getWidth() * 0.4f, view.getHeight() * 0.9f }, rightHeld));
    view.mouseUp (mouseEventAt (view, { view.getWidth() * 0.4f, view.getHeight() * 0.9f }));
    for (juce::Component* control : { (juce::Component*) &e.knobs.syncLamp, (juce::Component*) &e.knobs.linkTimeButton, (juce::Component*) &e.undoButton,
                                      (juce::Component*) &e.presetBar.slotB, (juce::Component*) &e.presetBar.next })
        press (*control, rightHeld);
    dragUp (e.knobs.mixKnob, 40.0f, rightHeld);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (stateOf (*h.processor), before);
    EXPECT_FALSE (h.processor->history.canUndo()) << "and no step was made";

    juce::StringArray offered;
    const auto barMenu = view.barMenu (0);
    for (juce::PopupMenu::MenuItemIterator it (barMenu); it.next();)
        offered.add (it.getItem().text);
    EXPECT_EQ (offered.joinIntoString (", "), "Enter level..., Reset this repeat, Reset all levels, , Natural, Linear, Curve Down, Curve Up, , Reverse, Shift earlier, Shift later, Humanise, Copy L to R, Copy R to L");
    offered.clear();
    const auto knobMenu = e.knobs.knobMenu (e.knobs.mixKnob);
    for (juce::PopupMenu::MenuItemIterator it (knobMenu); it.next();)
        offered.add (it.getItem().text);
    EXPECT_EQ (offered.joinIntoString (", "), "Enter value..., Reset to default");

    // The bar's reset is a step of its own.
    LevelCurve low;
    low.fill (0.1f);
    h.processor->setCurve (low.data(), -1);
    const auto lowMenu = view.barMenu (0);
    for (juce::PopupMenu::MenuItemIterator it (lowMenu); it.next();)
        if (it.getItem().text == "Reset this repeat")
            it.getItem().action();
    EXPECT_NEAR (h.processor->getCurve (0)[0], 1.0f, 1.0e-4f) << "the first repeat back at the plain drawing's level";
    EXPECT_EQ (h.processor->history.undoName(), "reset level");
}

// Shift makes a knob's drag ten times finer; Ctrl changes nothing about it.
TEST_F (ControlsTest, ShiftDragIsATenthOfAPlainOne)
{
    auto& knob = editor->knobs.mixKnob;
    const float start = value ("mix");
    dragUp (knob, 40.0f);
    const float plain = value ("mix") - start;
    ASSERT_GT (plain, 1.0f);
    h.set ("mix", start);
    dragUp (knob, 40.0f, shiftHeld);
    EXPECT_NEAR (value ("mix") - start, plain * 0.1f, plain * 0.02f);
    h.set ("mix", start);
    dragUp (knob, 40.0f, leftHeld.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (value ("mix") - start, plain, plain * 0.02f) << "no speed-dependent mode on Ctrl";
}

// A typed value is set through the parameter's own text (units and choice names read as the host
// reads them), as one undo step. Text that names no value leaves the value alone and the field
// open, with the reason under it. The delay takes what its knob shows in either mode; a time
// typed while SYNC is on is refused, since SYNC holds both channels. Bubbles show units.
TEST_F (ControlsTest, TypedValuesAndUnits)
{
    auto& e = *editor;
    auto& delay = e.knobs.delayKnobs[0];
    EXPECT_EQ (delay.getTextFromValue (delay.getValue()), "375 ms");
    EXPECT_EQ (e.knobs.repeatsKnobs[0].getTextFromValue (e.knobs.repeatsKnobs[0].getValue()).fromLastOccurrenceOf (" ", false, false), "rep");
    EXPECT_TRUE (e.knobs.mixKnob.getTextFromValue (e.knobs.mixKnob.getValue()).endsWith (" %"));

    struct Entry
    {
        bool synced;
        Knob* knob;
        const char* typed;
        const char* id;    // the parameter that must hold `expected` afterwards
        float expected;
        float timing;      // the timing afterwards (0 straight, 1 dotted, 2 triplet)
        bool accepted;
    };
    auto* mix = &e.knobs.mixKnob;
    const Entry entries[] = {
        { false, &delay, "250 ms", "timeL", 250.0f, 1.0f, true },
        { false, &delay, "  612", "timeL", 612.0f, 1.0f, true },
        { false, &delay, "0.5 s", "timeL", 500.0f, 1.0f, true },
        { false, &delay, "fast", "timeL", 500.0f, 1.0f, false },
        { false, &delay, "", "timeL", 500.0f, 1.0f, false },
        { false, &delay, "nan1", "timeL", 500.0f, 1.0f, false },
        { false, &delay, "1/8", "timeL", 500.0f, 1.0f, false },
        { false, mix, "NaN 3", "mix", 100.0f, 1.0f, false },
        { false, mix, "-nan9", "mix", 100.0f, 1.0f, false },
        { false, mix, "inf", "mix", 100.0f, 1.0f, false },
        { false, mix, "40 %", "mix", 40.0f, 1.0f, true },
        { false, &e.knobs.modDepthKnob, "12 ct", "modDepth", 12.0f, 1.0f, true },
        { false, &e.knobs.modRateKnob, "2 Hz", "modRate", 2.0f, 1.0f, true },
        { false, &e.knobs.modPhaseKnob, "45", "modPhase", 45.0f, 1.0f, true },
        { false, &e.knobs.modDriftKnob, "wide", "modDrift", 0.0f, 1.0f, false },
        { true, &e.knobs.modRateKnob, "1/4", "modDivision", 4.0f, 1.0f, true },
        { true, &e.knobs.modRateKnob, "1/3", "modDivision", 4.0f, 1.0f, false },
        { true, &delay, "1/4", "divisionL", 4.0f, 1.0f, true },
        { true, &delay, "1/8 D", "divisionL", 3.0f, 1.0f, true },
        { true, &delay, "1/16 triplet", "divisionL", 2.0f, 2.0f, true },
        { true, &delay, "1/4 T", "divisionL", 4.0f, 2.0f, true },
        { true, &delay, "1/2 straight", "divisionL", 5.0f, 0.0f, true },
        { true, &delay, "1/8 dotted", "divisionL", 3.0f, 1.0f, true },
        { true, &delay, "250", "divisionL", 3.0f, 1.0f, false },
        { true, &delay, "250 ms", "divisionL", 3.0f, 1.0f, false },
        { true, &delay, "1/3", "divisionL", 3.0f, 1.0f, false },
        { true, &delay, "-5", "divisionL", 3.0f, 1.0f, false },
        { true, &delay, "abc", "divisionL", 3.0f, 1.0f, false },
    };
    h.set ("sync", 0.0f);
    h.set ("mix", 100.0f);
    e.tick();
    showOnScreen (e);
    size_t steps = 0;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.typed);
        if ((value ("sync") > 0.5f) != entry.synced)
        {
            h.set ("sync", entry.synced ? 1.0f : 0.0f);
            e.tick();
        }
        e.knobs.enterValue (*entry.knob);
        ASSERT_TRUE (e.knobs.valueField.isVisible());
        e.knobs.valueField.setText (entry.typed);
        e.knobs.commitTypedValue();
        EXPECT_EQ (e.knobs.valueField.isVisible(), ! entry.accepted) << "a refused entry keeps the field open";
        EXPECT_EQ (e.knobs.refusal().isNotEmpty(), ! entry.accepted) << "and says why";
        EXPECT_NEAR (value (entry.id), entry.expected, 1.0e-4f * std::max (1.0f, std::abs (entry.expected)));
        EXPECT_EQ (value ("timing"), entry.timing);
        steps += entry.accepted ? 1 : 0;
        if (! entry.accepted && juce::String (entry.typed) == "1/3")
            savePicture (renderComponent (e).getClippedImage (e.getLocalArea (&e.knobs, delay.getBounds()).expanded (60, 40)), "knob-typed-refused");
        e.knobs.valueField.onEscapeKey();
        EXPECT_FALSE (e.knobs.valueField.isVisible());
    }
    EXPECT_EQ (h.processor->history.size(), steps) << "one step per value set, the note and its timing together";
    h.processor->history.undo();
    EXPECT_EQ (value ("divisionL"), 5.0f) << "1/8 dotted undone: 1/2 straight again, in one step";
    EXPECT_EQ (value ("timing"), 0.0f);
}

// JUCE's standalone player reports a position that never plays: that is no position at all, so
// the scope sweeps on transients as without a play head.
TEST (StandalonePlayHead, ReadsAsNoPositionInformation)
{
    struct StoppedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (false);
            info.setBpm (120.0);
            return info;
        }
    } playHead;
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        MirvaneProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        p.setPlayHead (&playHead);
        p.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        EXPECT_EQ (p.transportState(), type == juce::AudioProcessor::wrapperType_Standalone ? 2 : 0);
    }
}

// One wheel notch: 1 % of a continuous knob's travel (a tenth with Shift), one step of a stepped
// one; over a bar 1 dB on LEVEL, one semitone on PITCH. A burst of notches is one undo step.
TEST_F (ControlsTest, WheelNotches)
{
    auto& e = *editor;
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.2f;
    const auto turn = [&notch] (juce::Component& target, juce::ModifierKeys mods = {}) {
        target.mouseWheelMove (mouseEventAt (target, target.getLocalBounds().getCentre().toFloat(), mods), notch);
    };
    const float mix = value ("mix");
    turn (e.knobs.mixKnob);
    EXPECT_NEAR (value ("mix"), mix + 1.0f, 1.0e-3f);
    turn (e.knobs.mixKnob, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (value ("mix"), mix + 1.1f, 1.0e-3f);
    EXPECT_EQ (h.processor->history.size(), 1u) << "the burst is one step";
    const float repeats = value ("repeatsL");
    turn (e.knobs.repeatsKnobs[0]);
    EXPECT_EQ (value ("repeatsL"), repeats + 1.0f);

    auto& view = e.repeatView;
    const auto atFirstBar = mouseEventAt (view, { view.getWidth() * 0.0f + 60.0f, view.getHeight() * 0.5f });
    const float level = h.processor->getCurve (0)[0];
    notch.deltaY = -0.2f;
    view.mouseWheelMove (atFirstBar, notch);
    view.mouseWheelMove (atFirstBar, notch);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (h.processor->getCurve (0)[0] / level), -2.0f, 0.01f);
    e.setPage (1);
    view.mouseWheelMove (atFirstBar, notch);
    EXPECT_EQ (h.processor->getPitch (0)[0], -1);
    h.processor->history.undo();
    EXPECT_EQ (h.processor->getPitch (0)[0], 0);
    h.processor->history.undo();
    EXPECT_NEAR (h.processor->getCurve (0)[0], level, 1.0e-5f) << "both notches undone together";
}

// The keyboard: Tab walks the window's knobs and switches, arrows step a focused knob (Page ten
// times as far, Home and End to its ends), Space presses a focused switch; each key change is a
// step of the history; a key the window has no use for goes on to the host.
TEST_F (ControlsTest, KeysWalkAndStepTheControls)
{
    auto& e = *editor;
    showOnScreen (e);
    auto& repeats = e.knobs.repeatsKnobs[0];
    repeats.grabKeyboardFocus();
    ASSERT_TRUE (repeats.hasKeyboardFocus (false));
    savePicture (renderComponent (e).getClippedImage (repeats.getBounds().expanded (20)), "knob-focus-ring");
    const float start = value ("repeatsL");
    const struct
    {
        int key;
        float expected;
    } keys[] = { { juce::KeyPress::upKey, start + 1.0f }, { juce::KeyPress::pageUpKey, start + 11.0f },
                 { juce::KeyPress::endKey, 64.0f }, { juce::KeyPress::homeKey, 1.0f }, { juce::KeyPress::downKey, 1.0f } };
    for (const auto& k : keys)
    {
        EXPECT_TRUE (repeats.keyPressed (juce::KeyPress (k.key)));
        EXPECT_EQ (value ("repeatsL"), k.expected) << k.key;
    }
    EXPECT_EQ (h.processor->history.size(), 4u) << "a step for each key that moved it";
    EXPECT_FALSE (repeats.keyPressed (juce::KeyPress ('q'))) << "left to the host";

    repeats.moveKeyboardFocusToSibling (true);
    auto* next = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (next, nullptr);
    EXPECT_NE (next, &repeats);
    EXPECT_TRUE (next == &e || e.isParentOf (next)) << "Tab stays in the window";

    const float sync = value ("sync");
    e.knobs.syncLamp.grabKeyboardFocus();
    EXPECT_TRUE (e.knobs.syncLamp.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);  // a button's click comes as a message
    EXPECT_NE (value ("sync"), sync);
}

// The knob's and the bar's menus as they open, and the DELAY knob's value bubble, which stands
// above the knob, clear of the LCD beside it.
TEST_F (ControlsTest, MenusAndTheBubbleAsShown)
{
    auto& e = *editor;
    auto& delay = e.knobs.delayKnobs[0];
    for (const auto& [menu, target, name] : { std::tuple { e.knobs.knobMenu (delay), (juce::Component*) &delay, "knob-menu" },
                                              std::tuple { e.repeatView.barMenu (0), (juce::Component*) &e.repeatView, "bar-menu" } })
    {
        const auto picture = renderWithMenuOpen (e, *target, menu);
        ASSERT_TRUE (picture.isValid()) << name << " opened";
        savePicture (picture, name);
    }

    const auto lcd = e.knobs.lcds[0].getBounds();
    const auto before = renderComponent (e).getClippedImage (lcd);
    const auto shown = drawnWhileDragged (e, delay);
    savePicture (shown.getClippedImage (delay.getBounds().getUnion (lcd).expanded (40)), "knob-bubble-by-the-lcd");
    EXPECT_LT (changedPixels (shown.getClippedImage (lcd), before, 40), lcd.getWidth() * lcd.getHeight() / 3)
        << "the LCD shows the new value, under no bubble";

    // The MOD section's bubbles open beside their knobs, clear of the page tabs above them (the
    // rightmost one turns back inside the window: see the picture).
    const auto tabs = e.pageButtons[2].getBounds().getUnion (e.pageButtons[3].getBounds());
    const auto tabsBefore = renderComponent (e).getClippedImage (tabs);
    const auto withBubble = drawnWhileDragged (e, e.knobs.modPhaseKnob);
    savePicture (withBubble.getClippedImage (e.getLocalArea (&e.knobs, e.knobs.modArea()).expanded (8)), "mod-knob-bubble");
    EXPECT_EQ (changedPixels (withBubble.getClippedImage (tabs), tabsBefore, 0), 0);
}

// Taps set the tempo from the mean of the last intervals; a pause of more than 2 s starts over.
TEST (TapTempoTest, MeanOfTheLastIntervalsAndAPauseStartsOver)
{
    struct Case
    {
        std::vector<double> taps;
        std::optional<double> bpm;
    };
    const Case cases[] = {
        { { 0.0 }, std::nullopt },
        { { 0.0, 500.0 }, 120.0 },
        { { 0.0, 500.0, 1100.0 }, 60000.0 / 550.0 },
        { { 0.0, 500.0, 3000.0 }, std::nullopt },        // the pause starts over at 3000
        { { 0.0, 500.0, 3000.0, 3400.0 }, 150.0 },
        { { 0, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000 }, 120.0 },  // the last eight
    };
    for (const auto& c : cases)
    {
        TapTempo tapper;
        std::optional<double> bpm;
        for (const double t : c.taps)
            bpm = tapper.tap (t);
        ASSERT_EQ (bpm.has_value(), c.bpm.has_value()) << c.taps.size() << " taps";
        if (bpm)
            EXPECT_NEAR (*bpm, *c.bpm, 1.0e-9);
    }
}
