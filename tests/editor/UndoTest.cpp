#include "Pictures.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "editor/MirvaneEditor.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
// MemoryBlock compares size and bytes, so two equal results mean that nothing the project saves
// differs, not just the value a test touched.
juce::MemoryBlock stateOf (MirvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// What the host hears: gestures per parameter and notices that the state changed.
struct HostEar : juce::AudioProcessorListener
{
    // Pure virtual in JUCE, so it has to be here although plain value changes are not counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // JUCE sends this for latency, program and parameter info changes too; only those flagged as
    // non-parameter state count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { notices += d.nonParameterStateChanged ? 1 : 0; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
    // Keyed by parameter index. Reading a missing key creates a 0, so a gesture that began and
    // never ended compares as 1 against 0.
    std::map<int, int> begins, ends;
    int notices = 0;
};

// Calls the mouse handlers directly, so no message loop has to run between the press and what a
// test checks next.
void click (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseEventAt (target, centre, leftHeld));
    target.mouseUp (mouseEventAt (target, centre));
}

// A drag on a knob: the gesture opens with the mouse, the value moves, the mouse lets go.
void turn (juce::Slider& knob, double to)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventAt (knob, centre, leftHeld));
    // The value is set instead of dragged to, so it lands exactly on `to`. The synchronous
    // notification reaches the listeners before the mouse-up below; an asynchronous one would come
    // after the gesture had closed.
    knob.setValue (to, juce::sendNotificationSync);
    knob.mouseUp (mouseEventAt (knob, centre));
}

// Searches submenus too and returns a copy of the action, so it can be called after a temporary
// menu is gone. A missing item fails the test but still gives a callable that does nothing, as
// calling an empty std::function would throw.
std::function<void()> menuAction (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().action;
    ADD_FAILURE() << "no menu item " << text;
    return [] {};
}

class UndoTest : public ::testing::Test
{
protected:
    UndoTest() : h (48000.0, 512, 2, false)
    {
        // Set before the window exists. The tests count on an empty history at this point:
        // undoButton has to start disabled.
        h.set ("linkShape", 0.0f);
        h.set ("sync", 0.0f);
        editor = std::make_unique<MirvaneEditor> (*h.processor);
        editor->tick();
    }

    // Takes fractions of the view, with y running down from the top: (0.5, 0.25) in a view of 400
    // by 200 is the point (200, 50).
    juce::Point<float> onRepeats (float x, float y) const
    {
        auto& view = editor->repeatView;
        return { x * (float) view.getWidth(), y * (float) view.getHeight() };
    }

    // Presses at height 0.3, then drags at height y in steps of 0.02 of the width, so 0.1 to 0.5
    // is about twenty drags. With fromX equal to toX there is still one drag; with fromX above toX
    // there is none.
    void stroke (float fromX, float toX, float y, juce::ModifierKeys mods = leftHeld)
    {
        auto& view = editor->repeatView;
        view.mouseDown (mouseEventAt (view, onRepeats (fromX, 0.3f), mods));
        for (float x = fromX; x <= toX; x += 0.02f)
            view.mouseDrag (mouseEventAt (view, onRepeats (x, y), mods));
        view.mouseUp (mouseEventAt (view, onRepeats (toX, y)));
    }

    // Bands count from 1 here and from 0 in the array, so n must be at least 1. The band is read
    // afresh on each call, so the point follows a band that has moved.
    juce::Point<float> handleOf (int n) const
    {
        auto& view = editor->eqView;
        return EqGeometry ((float) view.getWidth(), (float) view.getHeight()).bandHandle (h.processor->getEqBands (0)[(size_t) n - 1]);
    }

    // Must stay declared before the editor: members are destroyed in reverse order, and the editor
    // refers to this processor.
    ProcessorHarness h;
    std::unique_ptr<MirvaneEditor> editor;
};
} // namespace

// Every kind of step, made through the window's own components: undo brings back the exact
// state block from before it, redo the one after it; every gesture the host sees is closed;
// a change of the drawing tells the host once each way.
TEST_F (UndoTest, EveryKindOfStepUndoesAndRedoesExactly)
{
    auto& e = *editor;
    auto& eq = e.eqView;
    struct Kind
    {
        const char* name;
        std::function<void()> prepare, act;
        bool drawing;
    };
    const auto none = [] {};
    // The EQ page with every band off (set as a host would, so no step).
    const auto onEq = [&] {
        for (int b = 1; b <= 6; ++b)
            h.set ("pre" + juce::String (b) + "On", 0.0f);
        e.setPage (2);
        e.tick();
    };
    const auto addBand = [&] { onEq(); eq.mouseDoubleClick (mouseEventAt (eq, { 400.0f, 90.0f }, {}, 2)); e.tick(); };
    const Kind kinds[] = {
        { "level stroke", none, [&] { stroke (0.1f, 0.5f, 0.7f); }, true },
        { "pitch stroke", [&] { e.setPage (1); }, [&] { stroke (0.1f, 0.4f, 0.2f); }, true },
        { "level line", [&] { stroke (0.1f, 0.1f, 0.6f); }, [&] { stroke (0.5f, 0.6f, 0.2f, shiftHeld); }, true },
        { "double-click reset", [&] { stroke (0.1f, 0.4f, 0.8f); },
          [&] { e.repeatView.mouseDoubleClick (mouseEventAt (e.repeatView, onRepeats (0.1f, 0.8f), {}, 2)); }, true },
        { "curve preset", none, [&] { click (e.presetButtons[2]); }, true },
        { "link copy", [&] { stroke (0.1f, 0.5f, 0.7f); }, [&] { click (e.linkShapeButton); e.tick(); }, true },
        { "add band", onEq, [&] { eq.mouseDoubleClick (mouseEventAt (eq, { 400.0f, 90.0f }, {}, 2)); }, false },
        { "remove band", addBand, [&] { eq.mouseDoubleClick (mouseEventAt (eq, handleOf (1), {}, 2)); }, false },
        { "move band", addBand, [&] {
              eq.mouseDown (mouseEventAt (eq, handleOf (1), leftHeld));
              eq.mouseDrag (mouseEventAt (eq, handleOf (1) + juce::Point<float> (40.0f, 30.0f), leftHeld));
              eq.mouseUp (mouseEventAt (eq, handleOf (1)));
          }, false },
        { "wheel burst", addBand, [&] {
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 0.1f;
              for (int i = 0; i < 4; ++i)
                  eq.mouseWheelMove (mouseEventAt (eq, handleOf (1)), wheel);
          }, false },
        { "band type from its menu", addBand, [&] { menuAction (eq.bandMenu (0), "Low Shelf") (); }, false },
        { "knob drag", none, [&] { turn (e.knobs.mixKnob, 80.0); }, false },
        { "button click", none, [&] { click (e.knobs.pingPongLamp); }, false },
        { "choice click", none, [&] { click (*e.modeButtons.getChildComponent (2)); }, false },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        kind.prepare();
        const auto before = stateOf (*h.processor);
        const auto stepsBefore = h.processor->history.size();
        HostEar ear;
        h.processor->addListener (&ear);

        kind.act();
        e.tick();
        const auto after = stateOf (*h.processor);
        EXPECT_NE (after, before) << "the step changed something";
        EXPECT_EQ (h.processor->history.size(), stepsBefore + 1) << "one step";

        ear.notices = 0;
        e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        EXPECT_EQ (stateOf (*h.processor), before) << "undone";
        EXPECT_EQ (ear.notices, kind.drawing ? 1 : 0);

        e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
        EXPECT_EQ (stateOf (*h.processor), after) << "redone";
        EXPECT_EQ (ear.notices, kind.drawing ? 2 : 0);

        h.processor->removeListener (&ear);
        for (const auto& [index, begun] : ear.begins)
            EXPECT_EQ (begun, ear.ends[index]) << h.processor->getParameters()[index]->getName (64);
        e.setPage (0);
        e.tick();
    }
}

// The buttons name the step they would undo or redo and are off when there is none; Ctrl+Y
// redoes too; a new edit after an undo drops what could have been redone.
TEST_F (UndoTest, ButtonsNameTheStepAndANewEditDropsTheRedo)
{
    auto& e = *editor;
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());

    stroke (0.1f, 0.5f, 0.7f);
    e.tick();
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_EQ (e.undoButton.getTooltip(), "Undo: level stroke");
    savePicture (renderComponent (e), "editor-undo-available");

    click (e.undoButton);
    e.tick();
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_EQ (e.redoButton.getTooltip(), "Redo: level stroke");
    e.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
    e.tick();
    EXPECT_FALSE (e.redoButton.isEnabled());

    e.setPage (2);
    e.eqView.mouseDoubleClick (mouseEventAt (e.eqView, { 400.0f, 90.0f }, {}, 2));
    e.tick();
    EXPECT_EQ (e.undoButton.getTooltip(), "Undo: add band 1");
    click (e.undoButton);
    turn (e.knobs.mixKnob, 30.0);
    e.tick();
    EXPECT_FALSE (e.redoButton.isEnabled()) << "the redo branch went with the new edit";
    EXPECT_EQ (e.undoButton.getTooltip(), "Undo: Mix");
}

// What the host changes is its own: an undo of a later edit leaves it, and it is never undone.
TEST_F (UndoTest, HostChangesAreLeftAlone)
{
    auto& e = *editor;
    turn (e.knobs.mixKnob, 80.0);
    auto* width = h.processor->apvts.getParameter ("width");
    width->setValueNotifyingHost (0.9f);  // automation: no gesture from the window
    turn (e.knobs.colorKnob, 70.0);

    h.processor->history.undo();
    EXPECT_EQ (width->getValue(), 0.9f);
    EXPECT_NEAR (h.processor->apvts.getRawParameterValue ("mix")->load(), 80.0f, 1.0e-4f);
    h.processor->history.undo();
    EXPECT_EQ (width->getValue(), 0.9f);
    EXPECT_FALSE (h.processor->history.canUndo()) << "the host's change is not a step";
}

// The host's later word stands: a parameter it moved after the window's edit keeps the host's
// value through undo and redo, while the rest of the step is undone; a follow-up of a host change
// (the right delay following the left while LINK is on) joins no step of the window's.
TEST_F (UndoTest, TheHostsLaterWordStands)
{
    auto& e = *editor;
    auto* mix = h.processor->apvts.getParameter ("mix");
    turn (e.knobs.mixKnob, 50.0);
    turn (e.knobs.mixKnob, 80.0);
    mix->setValueNotifyingHost (mix->convertTo0to1 (30.0f));  // automation, after the window's edit
    h.processor->history.undo();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 30.0f) << "not 50: the host set 30 later";
    h.processor->history.redo();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 30.0f);

    h.set ("linkTime", 0.0f);
    h.set ("timeR", 500.0f);
    e.tick();
    click (e.knobs.linkTimeButton);
    e.tick();  // the window's follow-up of its own click joins the click's step
    const auto stepsAfterLink = h.processor->history.size();
    EXPECT_EQ (h.processor->history.undoName(), "Link Delay");
    auto* timeL = h.processor->apvts.getParameter ("timeL");
    timeL->setValueNotifyingHost (timeL->convertTo0to1 (640.0f));  // the host moves the left delay
    e.tick();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("timeR")->load(), 640.0f) << "the right follows";
    EXPECT_EQ (h.processor->history.size(), stepsAfterLink);
    h.processor->history.undo();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("timeR")->load(), 640.0f) << "the host's follow-up was no part of LINK";

    // With nothing left to undo or redo, the keys go on to the host.
    while (h.processor->history.canUndo())
        h.processor->history.undo();
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
}

// At most 200 steps within 4 MB, the oldest dropped first; a stroke that changes nothing adds
// no step; the history outlives the window and goes when the host loads a project.
TEST_F (UndoTest, BoundedKeptAcrossWindowsAndClearedByAProjectLoad)
{
    // The height cycles through seven values, from 0.2 up to about 0.71, so neighbouring strokes
    // always differ and none is skipped as changing nothing.
    for (int i = 0; i < 1000; ++i)
        stroke (0.1f, 0.3f, 0.2f + 0.6f * (float) (i % 7) / 7.0f);
    EXPECT_EQ (h.processor->history.size(), EditHistory::maxSteps);
    EXPECT_LE (h.processor->history.bytes(), EditHistory::maxBytes);

    const auto steps = h.processor->history.size();
    h.processor->history.undo();
    h.processor->history.redo();
    auto& view = editor->repeatView;
    view.mouseDown (mouseEventAt (view, onRepeats (0.3f, 0.5f), leftHeld));
    view.mouseUp (mouseEventAt (view, onRepeats (0.3f, 0.5f)));
    view.mouseDown (mouseEventAt (view, onRepeats (0.3f, 0.5f), leftHeld));
    view.mouseUp (mouseEventAt (view, onRepeats (0.3f, 0.5f)));
    EXPECT_EQ (h.processor->history.size(), steps) << "the second click changed nothing";

    // Closed first, because make_unique alone would build the new window while the old one still
    // existed.
    editor.reset();
    editor = std::make_unique<MirvaneEditor> (*h.processor);
    editor->tick();
    EXPECT_TRUE (editor->undoButton.isEnabled()) << "kept while the window was closed";

    // The project loaded is the current state itself, so the history has to go even when the load
    // changes no value.
    const auto project = stateOf (*h.processor);
    h.processor->setStateInformation (project.getData(), (int) project.getSize());
    editor->tick();
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_EQ (h.processor->history.size(), 0u);
}

// Strokes, undos and redos on the message thread while the audio thread plays the drawing.
TEST (UndoWhilePlaying, StrokesAndUndosBesideTheAudioThread)
{
    ProcessorHarness h (48000.0, 256);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            // The block is processed in place and holds the last output, so it is cleared before a
            // single full-scale sample is fed in.
            block.clear();
            block.setSample (0, 0, 1.0f);
            h.processor->processBlock (block, midi);
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        // Has to be read before setCurve, as it is the "before" side of the step handed to
        // shapesEdited.
        const auto before = h.processor->storedShapes();
        LevelCurve curve;
        curve.fill ((float) (i % 10) / 10.0f);
        h.processor->setCurve (curve.data(), i % 2);
        h.processor->shapesEdited ("level stroke", before);
        if (i % 3 == 0)
            h.processor->history.undo();
        // At i = 15 the undo above runs first and this redoes it; at i = 5 a fresh edit has just
        // been made and there is nothing to redo.
        if (i % 5 == 0)
            h.processor->history.redo();
    }
    // Without this join() would wait forever. The thread uses `h` and `stop` by reference, so it
    // has to end before they go.
    stop = true;
    audio.join();
    EXPECT_GT (h.processor->history.size(), 0u);
}
