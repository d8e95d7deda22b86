/*
 * Drives the editor window by hand and checks what it shows, what it writes to the processor and
 * what it reports to the host. The fixture tests share one processor harness, one window and one
 * hand-stepped clock. A test sets parameters through the harness, opens the window, sends mouse
 * events straight to its components, and calls tick() so that the window takes up what changed
 * before the controls are checked. The two tests outside the fixture build their own harness and
 * window: one plays a minute of audio beside the window, the other looks for drawn text in a
 * rendered picture.
 */
#include "processor/PitchSnap.h"
#include "AllocationCounter.h"
#include "Pictures.h"
#include "OnScreen.h"
#include "ProcessorHarness.h"
#include "RepaintCounter.h"
#include "SyntheticMouse.h"
#include "editor/EditorHints.h"
#include "editor/MirvaneEditor.h"

#include <gtest/gtest.h>

namespace
{
// The window bound to a real processor, its clock stepped by hand.
class MirvaneEditorFixture : public ::testing::Test
{
protected:
    MirvaneEditorFixture() : h (48000.0, 512, 2, false) {}

    // Builds a new window and returns a reference that is good until the editor is reset or opened
    // again. The stepped clock goes in after construction, so the constructor itself doesn't run
    // on it. Tests that open in a loop reset the editor first, because the assignment would
    // otherwise build the new window before destroying the old one.
    MirvaneEditor& open()
    {
        editor = std::make_unique<MirvaneEditor> (*h.processor);
        editor->clock = [this] { return nowMs; };
        return *editor;
    }

    // Time moves first and the window is ticked second, so the tick already sees the new time. The
    // default step is close to one tick at 60 a second; tests of timed holds pass a longer step to
    // jump ahead.
    void tick (double advanceMs = 16.0)
    {
        nowMs += advanceMs;
        editor->tick();
    }

    // Calls the mouse handlers directly with a press and a release at the same local point.
    // Nothing checks that the target is visible or on top, so a test that cares about the page
    // must turn to it first.
    void click (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        target.mouseDown (mouseEventAt (target, centre, leftHeld));
        target.mouseUp (mouseEventAt (target, centre));
    }

    // Reads a value in the parameter's own units, such as milliseconds or BPM, not the 0 to 1
    // range that getValue() gives. The id must exist: JUCE returns a null pointer for an unknown
    // one, and it is dereferenced here.
    float plain (const char* id) const { return h.processor->apvts.getRawParameterValue (id)->load(); }

    // Declared before the editor so that it is destroyed after it: the window is built on this
    // processor and must go first.
    ProcessorHarness h;
    std::unique_ptr<MirvaneEditor> editor;
    // In milliseconds. It runs on when a test closes the window and opens another, so the second
    // window doesn't see time jump back.
    double nowMs = 100000.0;
};

// Counts the host gestures a parameter reports.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    // Equal counts mean that the gestures balance. The order of starts and ends is not recorded.
    int begun = 0, ended = 0;
};

// Counts the notices a host gets that the state changed outside the parameters.
struct StateNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other kinds of change the processor reports, such as a new latency, arrive through the
        // same callback and are left out of the count.
        count += details.nonParameterStateChanged ? 1 : 0;
    }
    int count = 0;
};
} // namespace

// Compares the place of the controls with a table in window coordinates, then probes a few pixels
// of the rendered picture for parts that are painted and not components of their own.
TEST_F (MirvaneEditorFixture, LayoutFollowsTheBoundsTable)
{
    auto& e = open();
    struct Row
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Several rows share a place because their controls belong to different pages: STACK, both EQ
    // ON buttons and Natural all start at x = 374. The tabs are listed from left to right, which
    // is not the order of their indices: PRE EQ is index 2 yet stands first, and each tab starts
    // where the one before it ends (16 + 66 = 82, 82 + 56 = 138).
    const Row rows[] = {
        { "mode selector", &e.modeButtons, { 700, 12, 204, 28 } },
        { "repeat view", &e.repeatView, { 16, 52, 888, 240 } },
        { "EQ view", &e.eqView, { 16, 52, 888, 240 } },
        { "PRE EQ tab", &e.pageButtons[2], { 16, 299, 66, 26 } },
        { "LEVEL tab", &e.pageButtons[0], { 82, 299, 56, 26 } },
        { "PITCH tab", &e.pageButtons[1], { 138, 299, 56, 26 } },
        { "PAN tab", &e.pageButtons[4], { 194, 299, 46, 26 } },
        { "TONE tab", &e.pageButtons[5], { 240, 299, 52, 26 } },
        { "POST EQ tab", &e.pageButtons[3], { 292, 299, 70, 26 } },
        { "STACK", &e.stackButton, { 374, 299, 90, 26 } },
        { "pre EQ ON", &e.eqOnButtons[0], { 374, 299, 90, 26 } },
        { "post EQ ON", &e.eqOnButtons[1], { 374, 299, 90, 26 } },
        { "Natural", &e.presetButtons[0], { 374, 299, 78, 26 } },
        { "Linear", &e.presetButtons[1], { 452, 299, 78, 26 } },
        { "Curve Down", &e.presetButtons[2], { 530, 299, 78, 26 } },
        { "Curve Up", &e.presetButtons[3], { 608, 299, 78, 26 } },
        { "LINK L/R", &e.linkShapeButton, { 698, 299, 84, 26 } },
        { "hint", &e.hintLabel, { 782, 299, 122, 26 } },
        { "scope", &e.scopeView, { 16, 332, 458, 130 } },
        { "MOD shape", &e.knobs.modShapeButtons, { 492, 382, 80, 66 } },
        { "MOD rate", &e.knobs.modRateKnob, { 578, 342, 80, 92 } },
        { "MOD depth", &e.knobs.modDepthKnob, { 658, 342, 80, 92 } },
        { "MOD drift", &e.knobs.modDriftKnob, { 738, 342, 80, 92 } },
        { "MOD phase", &e.knobs.modPhaseKnob, { 818, 342, 80, 92 } },
        { "MOD phase caption", &e.knobs.modPhaseLabel, { 818, 434, 80, 14 } },
        { "delay L", &e.knobs.delayKnobs[0], { 36, 487, 96, 92 } },
        { "delay R", &e.knobs.delayKnobs[1], { 36, 617, 96, 92 } },
        { "delay L caption", &e.knobs.delayLabels[0], { 36, 579, 96, 14 } },
        { "repeats L", &e.knobs.repeatsKnobs[0], { 284, 487, 96, 92 } },
        { "repeats R", &e.knobs.repeatsKnobs[1], { 284, 617, 96, 92 } },
        { "LCD L", &e.knobs.lcds[0], { 144, 501, 128, 52 } },
        { "LCD R", &e.knobs.lcds[1], { 144, 631, 128, 52 } },
        { "LINK delay", &e.knobs.linkTimeButton, { 54, 593, 60, 24 } },
        { "tempo", &e.knobs.tempoDisplay, { 144, 567, 86, 34 } },
        { "TAP", &e.knobs.tapButton, { 234, 572, 38, 24 } },
        { "LINK repeats", &e.knobs.linkFeedbackButton, { 302, 593, 60, 24 } },
        { "SYNC", &e.knobs.syncLamp, { 420, 487, 116, 47 } },
        { "timing", &e.knobs.timingButtons, { 420, 534, 116, 141 } },
        { "PING PONG", &e.knobs.pingPongLamp, { 420, 675, 116, 47 } },
        { "COLOR", &e.knobs.colorKnob, { 553, 487, 96, 92 } },
        { "DRIVE", &e.knobs.driveKnob, { 655, 487, 96, 92 } },
        { "WIDTH", &e.knobs.widthKnob, { 553, 617, 96, 92 } },
        { "TYPE caption", &e.knobs.typeLabel, { 651, 616, 56, 14 } },
        { "spread selector", &e.knobs.spreadButtons, { 655, 632, 52, 66 } },
        { "IMAGER caption", &e.knobs.imagerLabel, { 707, 616, 52, 14 } },
        { "imager lamp", &e.knobs.imagerLamp, { 719, 632, 30, 22 } },
        { "DUCK", &e.knobs.duckKnob, { 788, 487, 96, 92 } },
        { "MIX", &e.knobs.mixKnob, { 788, 617, 96, 92 } },
        { "MIX caption", &e.knobs.mixLabel, { 788, 709, 96, 14 } },
    };
    EXPECT_EQ (e.getWidth(), 920);
    EXPECT_EQ (e.getHeight(), 750);
    // Bounds are relative to the parent, and many of these controls are children of the knobs
    // panel, so each is converted to window coordinates before it is compared.
    for (const auto& row : rows)
        EXPECT_EQ (e.getLocalArea (row.component->getParentComponent(), row.component->getBounds()), row.bounds) << row.name;

    // The panel and its dividers, probed: the panel's gradient starts dark grey under the
    // knobs and the dividers are drawn in the outline colour at x = 400, 768 and 544.
    const auto picture = renderComponent (e);
    savePicture (picture, "editor-level");
    for (int x : { 400, 768, 544 })
        EXPECT_LE (colourDistance (picture.getPixelAt (x, 600), Palette::outline), 2) << x;
    // x = 20 lies inside the panel but left of the delay knobs, which start at 36, so only the
    // panel's own fill is read. x = 8 lies in the margin outside it.
    EXPECT_GT (colourDistance (picture.getPixelAt (20, 600), Palette::background), 4) << "panel body";
    EXPECT_LE (colourDistance (picture.getPixelAt (8, 600), Palette::background), 1) << "margin";
}

// What each page shows, where its hint goes and what it says.
// On every page no two of the window's controls overlap, the MOD section beside the scope
// included (the meters stand in the scope's margin, as drawn for them).
TEST_F (MirvaneEditorFixture, NoTwoControlsOverlapOnAnyPage)
{
    auto& e = open();
    for (int page = 0; page < (int) e.pageButtons.size(); ++page)
    {
        SCOPED_TRACE (page);
        e.setPage (page);
        std::vector<juce::Component*> shown;
        // Gathers the visible children of the window and of the knobs panel into one list. The
        // panel itself is left out because it contains its own controls and would overlap them
        // all, and the tooltip window because it floats over the rest. Hidden controls may share a
        // place with shown ones, so only the current page counts.
        for (auto* parent : { (juce::Component*) &e, (juce::Component*) &e.knobs })
            for (auto* child : parent->getChildren())
                if (child->isVisible() && child != &e.knobs && ! child->getBounds().isEmpty()
                    && dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
                    shown.push_back (child);
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
            {
                // Checked both ways round, since the order of the children decides which of the
                // two comes first.
                if ((shown[a] == &e.meters && shown[b] == &e.scopeView) || (shown[b] == &e.meters && shown[a] == &e.scopeView))
                    continue;
                // The two may have different parents, so both are brought into window coordinates.
                // Controls that only touch don't intersect: PRE EQ ends at x = 82, where LEVEL
                // begins.
                const auto boundsA = e.getLocalArea (shown[a]->getParentComponent(), shown[a]->getBounds());
                const auto boundsB = e.getLocalArea (shown[b]->getParentComponent(), shown[b]->getBounds());
                EXPECT_FALSE (boundsA.intersects (boundsB)) << shown[a]->getName() << " " << boundsA.toString() << " and "
                                                            << shown[b]->getName() << " " << boundsB.toString();
            }
    }
}

// Walks through the pages by clicking their tabs and compares visibility, hint and tab lights with
// a table.
TEST_F (MirvaneEditorFixture, PagesShowTheirControlsAndHint)
{
    auto& e = open();
    struct Page
    {
        bool repeatView, eqView, presets, linkShape, stack, preOn, postOn;
        juce::Rectangle<int> hint;
        const char* hintText;
        RepeatLane lane;
    };
    // Both hints end at x = 904. On the shape pages the hint starts where LINK L/R ends (698 + 84
    // = 782); on the EQ pages it starts 10 pixels after the ON button (374 + 90 = 464) and takes
    // the room the hidden buttons leave.
    const juce::Rectangle<int> shapeHint { 782, 299, 122, 26 }, eqHint { 474, 299, 430, 26 };
    // Indexed by page number: LEVEL, PITCH, PRE EQ, POST EQ, PAN, TONE. The lane in the two EQ
    // rows is a filler, since the lane is compared only where the repeat view is shown.
    const Page pages[] = {
        { true, false, true, true, false, false, false, shapeHint, EditorHints::levelPage, RepeatLane::level },
        { true, false, false, true, true, false, false, shapeHint, EditorHints::pitchPage, RepeatLane::pitch },
        { false, true, false, false, false, true, false, eqHint, EditorHints::eqPages, RepeatLane::level },
        { false, true, false, false, false, false, true, eqHint, EditorHints::eqPages, RepeatLane::level },
        { true, false, false, true, false, false, false, shapeHint, EditorHints::panPage, RepeatLane::pan },
        { true, false, false, true, false, false, false, shapeHint, EditorHints::tonePage, RepeatLane::tone },
    };
    EXPECT_EQ (e.currentPage(), 0) << "the window opens on LEVEL";
    // Each page is visited in turn, then 2 and 0 again from another neighbour, so a control that
    // the page before left showing would be caught. The first 0 needs no click because the window
    // already stands there.
    for (int p : { 0, 1, 2, 3, 4, 5, 2, 0 })
    {
        SCOPED_TRACE (p);
        if (p != e.currentPage())
            click (e.pageButtons[(size_t) p]);
        const auto& want = pages[p];
        EXPECT_EQ (e.repeatView.isVisible(), want.repeatView);
        if (want.repeatView)
            EXPECT_EQ (e.repeatView.currentLane(), want.lane);
        EXPECT_EQ (e.eqView.isVisible(), want.eqView);
        for (auto& preset : e.presetButtons)
            EXPECT_EQ (preset.isVisible(), want.presets);
        EXPECT_EQ (e.linkShapeButton.isVisible(), want.linkShape);
        EXPECT_EQ (e.stackButton.isVisible(), want.stack);
        EXPECT_EQ (e.eqOnButtons[0].isVisible(), want.preOn);
        EXPECT_EQ (e.eqOnButtons[1].isVisible(), want.postOn);
        EXPECT_EQ (e.hintLabel.getBounds(), want.hint);
        EXPECT_EQ (e.hintLabel.getText(), juce::String (want.hintText));
        // The tab of the current page must be lit and the others dark, so a tab that stays on
        // after a page change fails here.
        for (int tab = 0; tab < (int) e.pageButtons.size(); ++tab)
            EXPECT_EQ (e.pageButtons[(size_t) tab].getToggleState(), tab == p);
    }
}

// Checks the tooltip texts, then where value bubbles and tooltips land in relation to the captions
// near them.
TEST_F (MirvaneEditorFixture, TooltipsAndValueBubbles)
{
    auto& e = open();
    EXPECT_EQ (e.pageButtons[2].getTooltip(), EditorHints::preEqTab);
    EXPECT_EQ (e.pageButtons[3].getTooltip(), EditorHints::postEqTab);
    EXPECT_EQ (e.stackButton.getTooltip(), EditorHints::stack);
    EXPECT_EQ (e.knobs.imagerLamp.getTooltip(), EditorHints::imager);
    EXPECT_EQ (e.knobs.driveKnob.getTooltip(), EditorHints::drive);
    EXPECT_EQ (e.knobs.duckKnob.getTooltip(), EditorHints::duck);
    EXPECT_EQ (e.tooltipWindow.getParentComponent(), &e);

    // Dragging a knob shows its value in the parameter's own words, the unit once, in a bubble
    // that covers neither its own caption nor the caption of the knob above it.
    h.set ("linkTime", 0.0f);
    // With both links off the right-hand knobs are enabled and can be dragged on their own; the
    // tick makes the window take this up.
    h.set ("linkFeedback", 0.0f);
    tick();
    showOnScreen (e);
    const auto inWindow = [&e] (const juce::Component& c) { return e.getLocalArea (c.getParentComponent(), c.getBounds()); };
    struct Dragged
    {
        Knob& knob;
        const juce::Label& caption;
        // Null for a knob in the top row, which has no caption above it to cover.
        const juce::Label* captionAbove;
    };
    const Dragged dragged[] = { { e.knobs.repeatsKnobs[0], e.knobs.repeatsLabels[0], nullptr },
                                { e.knobs.repeatsKnobs[1], e.knobs.repeatsLabels[1], &e.knobs.repeatsLabels[0] },
                                { e.knobs.delayKnobs[1], e.knobs.delayLabels[1], &e.knobs.delayLabels[0] },
                                { e.knobs.mixKnob, e.knobs.mixLabel, &e.knobs.duckLabel },
                                { e.knobs.widthKnob, e.knobs.widthLabel, &e.knobs.colorLabel } };
    for (const auto& d : dragged)
    {
        SCOPED_TRACE (d.caption.getText());
        const auto centre = d.knob.getLocalBounds().getCentre().toFloat();
        // The bubble is inspected while the button is still held, after a drag of 40 pixels
        // upwards, because it belongs to the drag.
        d.knob.mouseDown (mouseEventAt (d.knob, centre, leftHeld));
        d.knob.mouseDrag (mouseEventAt (d.knob, centre.translated (0.0f, -40.0f), leftHeld));
        auto* bubble = d.knob.getCurrentPopupDisplay();
        // Stops the test here if there is no bubble, since the next lines dereference it.
        ASSERT_NE (bubble, nullptr);
        // With the window as its parent, the bubble's bounds are already in window coordinates and
        // can be compared with the converted captions.
        EXPECT_EQ (bubble->getParentComponent(), &e);
        const auto area = bubble->getBounds();
        EXPECT_FALSE (area.intersects (inWindow (d.caption)));
        if (d.captionAbove != nullptr)
            EXPECT_FALSE (area.intersects (inWindow (*d.captionAbove)));
        // Ends this drag before the next knob is pressed.
        d.knob.mouseUp (mouseEventAt (d.knob, centre.translated (0.0f, -40.0f)));
    }
    auto& knob = e.knobs.repeatsKnobs[0];
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), juce::String (juce::roundToInt (knob.getValue())) + " rep") << "the unit once";

    // A tooltip stands beside the control it describes: over neither it nor its caption.
    struct Described
    {
        const juce::Component& control;
        const juce::Component* caption;
    };
    // The choice includes controls near the edges: MIX stands near the right and bottom, delay L
    // near the left and the title at the top. There the tip has less room and must still stay
    // inside the window.
    const Described described[] = { { e.knobs.mixKnob, &e.knobs.mixLabel }, { e.knobs.delayKnobs[0], &e.knobs.delayLabels[0] },
                                    { e.knobs.syncLamp, nullptr }, { e.knobs.tempoDisplay, nullptr }, { e.titleButton, nullptr },
                                    { e.knobs.widthKnob, &e.knobs.widthLabel } };
    for (const auto& d : described)
    {
        const auto area = inWindow (d.control);
        // Asks the look-and-feel for the place directly, with the control's centre as the pointer
        // position, so no tooltip has to appear and no delay has to pass.
        const auto tip = e.look.getTooltipBounds ("Stereo width of the repeats, mono to extra wide", area.getCentre(), e.getLocalBounds());
        EXPECT_FALSE (tip.intersects (area)) << d.control.getName() << " at " << area.toString();
        if (d.caption != nullptr)
            EXPECT_FALSE (tip.intersects (inWindow (*d.caption))) << area.toString();
        EXPECT_TRUE (e.getLocalBounds().contains (tip));
    }
}

// A preset writes both channels even when their shapes are not linked.
TEST_F (MirvaneEditorFixture, CurvePresetsWriteBothChannels)
{
    // Unlinked before the window opens, so the right channel can't get its shape from the link and
    // must be written by the preset itself.
    h.set ("linkShape", 0.0f);
    auto& e = open();
    click (e.presetButtons[2]);
    const auto expected = makeCurvePreset (CurvePreset::curveDown);
    EXPECT_EQ (h.processor->getCurve (0), expected);
    EXPECT_EQ (h.processor->getCurve (1), expected);
}

TEST_F (MirvaneEditorFixture, AccentFollowsTheModeFromTheFirstPaint)
{
    // Set before the window exists, and checked without a tick in between: the constructor alone
    // must give the views their accent, or the first paint would have the wrong colour.
    h.set ("mode", 1.0f);
    auto& e = open();
    EXPECT_EQ (e.look.accent, Palette::accentAnalog);
    EXPECT_EQ (e.knobs.lcds[0].accent, Palette::accentAnalog);
    EXPECT_EQ (e.repeatView.accent, Palette::accentAnalog);

    // With the window open, the change reaches the views on the next tick.
    h.set ("mode", 2.0f);
    tick();
    EXPECT_EQ (e.look.accent, Palette::accentDigital);
    EXPECT_EQ (e.scopeView.accent, Palette::accentDigital);
    EXPECT_EQ (e.eqView.accent, Palette::accentDigital);
}

// SYNC rebinds the delay knobs between the division and time parameters, with their legends.
TEST_F (MirvaneEditorFixture, SyncRebindsTheDelayKnobs)
{
    auto& e = open();
    struct State
    {
        float sync;
        // The texts at the two ends of the knob's scale, and the start of the parameter's id, to
        // which L or R is added.
        const char *minText, *maxText, *bound;
    };
    // Goes from synced to free and back, so the knobs are rebound in both directions and not only
    // set up once.
    for (const auto& s : { State { 1.0f, "1/64", "1/1", "division" }, State { 0.0f, "1", "2000", "time" },
                           State { 1.0f, "1/64", "1/1", "division" } })
    {
        SCOPED_TRACE (s.bound);
        h.set ("sync", s.sync);
        tick();
        EXPECT_EQ (e.knobs.timingButtons.isEnabled(), s.sync > 0.5f);
        for (int i = 0; i < 2; ++i)
        {
            auto& knob = e.knobs.delayKnobs[(size_t) i];
            EXPECT_EQ (knob.getProperties()["minText"].toString(), s.minText);
            EXPECT_EQ (knob.getProperties()["maxText"].toString(), s.maxText);
            // Moving the knob moves the parameter it is bound to.
            const juce::String id = juce::String (s.bound) + (i == 0 ? "L" : "R");
            auto* parameter = h.processor->apvts.getParameter (id);
            // While linked, the right time follows the left. Unlinked, each knob is judged by its
            // own parameter alone.
            h.set ("linkTime", 0.0f);
            // The synchronous notification makes the parameter change before setValue returns, so
            // it can be read on the next line without a tick. The ends of the knob's range must
            // land on exactly 0 and 1 of the parameter's normalised range.
            knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
            EXPECT_EQ (parameter->getValue(), 0.0f) << id;
            knob.setValue (knob.getMaximum(), juce::sendNotificationSync);
            EXPECT_EQ (parameter->getValue(), 1.0f) << id;
        }
    }
}

// The LCD shows the repeat count ("x 20", never to be read as a time) with MAX while the count
// moves and for 1.2 s after, then the delay again; a host automating the knob starts the same
// hold. Where the 20 s tail caps the count, the knob's tooltip says so.
TEST_F (MirvaneEditorFixture, ReadoutHoldsTheRepeatCountAfterAChange)
{
    // Free time of 1000 ms, set before opening, so the display starts on the delay and the 20 s
    // tail has room for just 20 repeats.
    h.set ("sync", 0.0f);
    h.set ("timeL", 1000.0f);
    auto& e = open();
    tick();
    EXPECT_EQ (e.knobs.lcds[0].text, "1000");
    // Legend 3 goes with the free time and legend 4 with the repeat count.
    EXPECT_EQ (e.knobs.lcds[0].legend, 3);

    // 64 repeats of 1000 ms would last 64 s, so the count is cut to 20000 / 1000 = 20 and marked
    // as capped.
    h.set ("repeatsL", 64.0f);
    tick();
    EXPECT_EQ (e.knobs.lcds[0].text, "x20") << "20 s of tail hold 20 repeats of 1 s";
    EXPECT_EQ (e.knobs.lcds[0].legend, 4);
    EXPECT_TRUE (e.knobs.lcds[0].capped);
    // The qualified call reads the text stored in the slider itself, past any override in the
    // knob's own class.
    EXPECT_EQ (e.knobs.repeatsKnobs[0].juce::Slider::getTooltip(), "20 of 64 repeats play: a tail ends at 20 s (20 x 1000 ms)");
    savePicture (renderComponent (e), "editor-capped-count");
    // 1100 ms after the tick that saw the change the hold of 1200 ms still runs; the next 200 ms
    // bring it to 1300 and end it.
    tick (1100.0);
    EXPECT_EQ (e.knobs.lcds[0].text, "x20");
    tick (200.0);
    EXPECT_EQ (e.knobs.lcds[0].text, "1000");
    EXPECT_EQ (e.knobs.lcds[0].legend, 3);
    EXPECT_FALSE (e.knobs.lcds[0].capped);

    // As a host would automate it: the raw value changes, no mouse involved.
    auto* repeats = h.processor->apvts.getParameter ("repeatsL");
    // setValueNotifyingHost takes a normalised value, so the count is converted first. Five
    // repeats of 1 s fit within the tail, so the capped mark and its tooltip must both be gone.
    repeats->setValueNotifyingHost (repeats->convertTo0to1 (5.0f));
    tick();
    EXPECT_EQ (e.knobs.lcds[0].text, "x5");
    EXPECT_FALSE (e.knobs.lcds[0].capped);
    EXPECT_EQ (e.knobs.repeatsKnobs[0].juce::Slider::getTooltip(), EditorHints::repeats);

    // Synced, the LCD shows the division and the timing's legend.
    tick (1300.0);
    h.set ("sync", 1.0f);
    h.set ("timing", 2.0f);
    tick();
    // Compared with the parameter's own text, so the display and the host name the division alike.
    EXPECT_EQ (e.knobs.lcds[0].text, h.processor->apvts.getParameter ("divisionL")->getCurrentValueAsText());
    EXPECT_EQ (e.knobs.lcds[0].legend, 2);
}

// Switching SYNC off keeps the echo where it was: each channel's free time becomes the time the
// note value played (within the free time's 2 s), in one undo step with the switch; switched on
// again, the note value plays again.
TEST_F (MirvaneEditorFixture, SyncOffKeepsTheEchoWhereItWas)
{
    struct Case
    {
        int divisionL, divisionR, timing;
        float expectedL, expectedR;
    };
    // Divisions 1/64 ... 1/1 are 0 ... 6; timings straight, dotted, triplet; 120 BPM.
    const Case cases[] = {
        { 3, 3, 1, 375.0f, 375.0f },   // 1/8 dotted
        { 4, 2, 0, 500.0f, 125.0f },   // 1/4 and 1/16, unlinked
        { 6, 5, 2, 1333.0f, 667.0f },  // 1/1 and 1/2 triplets
        { 6, 6, 1, 2000.0f, 2000.0f }, // 1/1 dotted plays 3 s: the free time's longest
    };
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedL);
        // Divisions that differ need the link off, or the right one would be made to follow the
        // left.
        h.set ("linkTime", c.divisionL == c.divisionR ? 1.0f : 0.0f);
        h.set ("sync", 1.0f);
        h.set ("divisionL", (float) c.divisionL);
        h.set ("divisionR", (float) c.divisionR);
        h.set ("timing", (float) c.timing);
        // No case expects 700, so a time that was not rewritten shows up, and the undo below has a
        // known value to return to.
        h.set ("timeL", 700.0f);
        h.set ("timeR", 700.0f);
        tick();
        // Counted after the tick, so that whatever the settings above add to the history is not
        // taken for part of the click.
        const auto steps = h.processor->history.size();
        click (e.knobs.syncLamp);
        tick();
        EXPECT_EQ (plain ("sync"), 0.0f);
        // Half a millisecond of tolerance covers the rounded values in the table, such as 1333 for
        // 1333.3.
        EXPECT_NEAR (plain ("timeL"), c.expectedL, 0.5f);
        EXPECT_NEAR (plain ("timeR"), c.expectedR, 0.5f);
        EXPECT_EQ (h.processor->history.size(), steps + 1) << "one step";
        // One undo must bring back both the switch and the old time, which shows that they share
        // the step.
        h.processor->history.undo();
        EXPECT_EQ (plain ("sync"), 1.0f);
        EXPECT_EQ (plain ("timeL"), 700.0f);
        // Redo leaves SYNC off again, so the click that follows is the one that switches it on.
        h.processor->history.redo();
        click (e.knobs.syncLamp);
        EXPECT_EQ (plain ("sync"), 1.0f) << "on again";
        EXPECT_EQ (plain ("divisionL"), (float) c.divisionL) << "with the note value it had";
    }
}

// The tempo SYNC plays at is in sight: its own, set by taps (one undo step for a run of them)
// or typed, until the host sends one, which the readout then shows and which wins.
TEST_F (MirvaneEditorFixture, TheTempoIsShownAndSetByTapsOrTyping)
{
    auto& e = open();
    tick();
    auto& tempo = e.knobs.tempoDisplay;
    EXPECT_EQ (tempo.shownText(), "120.0");
    EXPECT_EQ (tempo.sourceText(), "OWN");

    double now = 1000.0;
    // Taps are timed by a clock of their own, apart from the window's. It reads the local
    // variable, which the loop below moves on between clicks.
    e.knobs.tapClock = [&now] { return now; };
    const auto steps = h.processor->history.size();
    // Five taps make four gaps of 400 ms, and 60000 / 400 = 150 BPM.
    for (int tap = 0; tap < 5; ++tap, now += 400.0)
        click (e.knobs.tapButton);
    tick();
    EXPECT_NEAR (plain ("tempo"), 150.0f, 0.01f) << "taps 400 ms apart";
    EXPECT_EQ (tempo.shownText(), "150.0");
    EXPECT_EQ (h.processor->history.size(), steps + 1) << "a run of taps is one step";
    savePicture (renderComponent (e).getClippedImage ({ 130, 480, 300, 140 }), "tempo-own");

    // The path of typing a value: open the field on the control, replace its text, commit.
    e.knobs.enterValue (tempo);
    e.knobs.valueField.setText ("98.5");
    e.knobs.commitTypedValue();
    EXPECT_NEAR (plain ("tempo"), 98.5f, 0.01f);
    // Undo goes back to the tapped 150 and not to 120, so the typed value was not merged into the
    // run of taps.
    h.processor->history.undo();
    EXPECT_NEAR (plain ("tempo"), 150.0f, 0.01f) << "typing is a step of its own";

    // Stored straight into the processor in place of a host's report. The window picks it up on
    // the next tick and disables its own tempo controls while the host's tempo rules.
    h.processor->hostBpm.store (128.0);
    tick();
    EXPECT_EQ (tempo.shownText(), "128.0");
    EXPECT_EQ (tempo.sourceText(), "HOST");
    EXPECT_FALSE (tempo.isEnabled());
    EXPECT_FALSE (e.knobs.tapButton.isEnabled());
    EXPECT_NEAR (plain ("tempo"), 150.0f, 0.01f) << "its own tempo is kept for later";
    savePicture (renderComponent (e).getClippedImage ({ 130, 480, 300, 140 }), "tempo-host");
    // Zero means that no host tempo is known, so the readout falls back to its own.
    h.processor->hostBpm.store (0.0);
    tick();
    EXPECT_EQ (tempo.sourceText(), "OWN");
}

// DUCK's caption says how much the ducker takes off while it takes half a decibel or more, and
// falls back slowly enough to be read.
TEST_F (MirvaneEditorFixture, DuckSaysHowMuchItTakesOff)
{
    auto& e = open();
    // Calls showDucking directly, one call for each tick, so the fall can be counted exactly. 0.3
    // dB is under the half decibel at which the caption begins to show a figure.
    e.knobs.showDucking (0.3f);
    EXPECT_EQ (e.knobs.duckLabel.getText(), "DUCK");
    e.knobs.showDucking (4.5f);
    EXPECT_EQ (e.knobs.duckLabel.getText(), "DUCK -4.5 dB");
    // A rise shows at once, but a fall is slowed: ten calls with no ducking take 10 x 0.1 = 1 dB
    // off, from 4.5 to 3.5.
    for (int tick = 0; tick < 10; ++tick)
        e.knobs.showDucking (0.0f);
    EXPECT_EQ (e.knobs.duckLabel.getText(), "DUCK -3.5 dB") << "a tenth of a decibel a tick";
    // Forty further calls could take off 4 dB, more than the 3.5 left, so the figure has dropped
    // below half a decibel and the caption is plain again.
    for (int tick = 0; tick < 40; ++tick)
        e.knobs.showDucking (0.0f);
    EXPECT_EQ (e.knobs.duckLabel.getText(), "DUCK");
}

// On the PITCH page a button names the set strokes snap to and opens the sets; the choice is
// the processor's, kept with the drawing.
TEST_F (MirvaneEditorFixture, ThePitchPageSnapsToIntervals)
{
    auto& e = open();
    EXPECT_FALSE (e.snapButton.isVisible()) << "LEVEL: no snap";
    click (e.pageButtons[1]);
    tick();
    EXPECT_TRUE (e.snapButton.isVisible());
    EXPECT_EQ (e.snapButton.getButtonText(), "SNAP: Chromatic");
    // The menu is built and read without being shown, so the test needs no open popup.
    const auto menu = e.snapMenu();
    juce::StringArray offered;
    // Section headers are items to the iterator too, but can't be chosen, so they are left out of
    // the list.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
            offered.add (it.getItem().text);
    EXPECT_EQ (offered.joinIntoString (", "), "Chromatic, Octaves, Octaves and fifths, Major triad, Minor triad, Major scale, Minor scale");
    // Runs the item's own action, as picking it from the open menu would. The choice goes to the
    // processor, and the button's text follows on the tick.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Octaves and fifths")
            it.getItem().action();
    tick();
    EXPECT_EQ (h.processor->pitchSnap(), PitchSnap::octavesAndFifths);
    EXPECT_EQ (e.snapButton.getButtonText(), "SNAP: Octaves and fifths");
    EXPECT_FALSE (e.snapButton.getBounds().intersects (e.stackButton.getBounds()));
    EXPECT_FALSE (e.snapButton.getBounds().intersects (e.linkShapeButton.getBounds()));
    savePicture (renderComponent (e), "editor-pitch-snapped");
}

// While LINK is on the right parameters follow the left, one host gesture per correction.
TEST_F (MirvaneEditorFixture, LinkMakesTheRightChannelFollow)
{
    h.set ("sync", 0.0f);
    auto& e = open();
    // A local object that the parameter knows only by pointer, so it has to be removed before the
    // test returns; the processor outlives it.
    GestureCounter gestures;
    auto* timeR = h.processor->apvts.getParameter ("timeR");
    timeR->addListener (&gestures);

    // The link is never switched on here: following is the default. The tick finds the right time
    // different from the left and writes it inside one begin and end.
    h.set ("timeL", 640.0f);
    tick();
    EXPECT_FLOAT_EQ (plain ("timeR"), 640.0f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    tick();
    EXPECT_EQ (gestures.begun, 1) << "nothing to correct, no gesture";
    EXPECT_FALSE (e.knobs.delayKnobs[1].isEnabled());

    // Once unlinked, the left moves to 300 while the right stays at the 640 it was last given.
    h.set ("linkTime", 0.0f);
    h.set ("timeL", 300.0f);
    tick();
    EXPECT_FLOAT_EQ (plain ("timeR"), 640.0f);
    EXPECT_TRUE (e.knobs.delayKnobs[1].isEnabled());

    // Repeats have a link of their own, which still works though the time link is now off.
    h.set ("repeatsL", 12.0f);
    tick();
    EXPECT_FLOAT_EQ (plain ("repeatsR"), 12.0f);
    EXPECT_FALSE (e.knobs.repeatsKnobs[1].isEnabled());
    timeR->removeListener (&gestures);
}

// LINK L/R copies the left shapes over the right only when switched on while the window is
// open, never on opening.
TEST_F (MirvaneEditorFixture, LinkShapeCopiesOnlyWhenSwitchedOn)
{
    // The two channels get clearly different curves, and only the left gets pitch steps, before
    // any window exists. Each later check can then tell a copy from a shape left alone.
    LevelCurve left, right;
    left.fill (0.25f);
    right.fill (0.75f);
    PitchSteps steps {};
    steps.fill (5);
    h.processor->setCurve (left.data(), 0);
    h.processor->setPitch (steps.data(), 0);
    h.processor->setCurve (right.data(), 1);

    auto& e = open();
    tick();
    EXPECT_EQ (h.processor->getCurve (1), right) << "opening with LINK L/R on copies nothing";

    // The tick between off and on lets the window see the link off, so that switching it on counts
    // as a change.
    h.set ("linkShape", 0.0f);
    tick();
    EXPECT_EQ (h.processor->getCurve (1), right);
    h.set ("linkShape", 1.0f);
    tick();
    EXPECT_EQ (h.processor->getCurve (1), left);
    // Pitch is copied along with the level curve. The right channel was never given these steps,
    // so only the copy can have put them there.
    EXPECT_EQ (h.processor->getPitch (1), steps);
    (void) e;
}

// The drawing is not a parameter: every completed edit of it tells the host once, so the host
// marks the project modified; the mouse events inside a stroke tell it nothing.
TEST_F (MirvaneEditorFixture, EveryShapeEditTellsTheHostOnce)
{
    h.set ("linkShape", 0.0f);
    auto& e = open();
    tick();
    // Starts listening after the first tick, so nothing the opening may report is counted.
    StateNotices notices;
    h.processor->addListener (&notices);
    auto& view = e.repeatView;
    // Turns fractions of the view's width and height into local points, so the strokes don't
    // depend on its size in pixels.
    const auto at = [&view] (float x, float y) { return juce::Point<float> (x * (float) view.getWidth(), y * (float) view.getHeight()); };

    struct Edit
    {
        const char* name;
        std::function<void()> make;
    };
    // The order matters, since each edit starts from the page and shapes the one before it left:
    // the double-click resets the lane of the PITCH page opened by the pitch stroke, and the
    // preset goes back to page 0 first.
    const Edit edits[] = {
        { "level stroke", [&] {
             view.mouseDown (mouseEventAt (view, at (0.1f, 0.2f), leftHeld));
             for (float x = 0.15f; x < 0.6f; x += 0.05f)
                 view.mouseDrag (mouseEventAt (view, at (x, 0.6f), leftHeld));
             EXPECT_EQ (notices.count, 0) << "nothing before the mouse is released";
             view.mouseUp (mouseEventAt (view, at (0.6f, 0.6f)));
         } },
        { "pitch stroke", [&] {
             e.setPage (1);
             view.mouseDown (mouseEventAt (view, at (0.1f, 0.2f), leftHeld));
             view.mouseDrag (mouseEventAt (view, at (0.5f, 0.3f), leftHeld));
             view.mouseUp (mouseEventAt (view, at (0.5f, 0.3f)));
         } },
        { "double-click reset", [&] { view.mouseDoubleClick (mouseEventAt (view, at (0.1f, 0.5f), {}, 2)); } },
        { "curve preset", [&] { e.setPage (0); click (e.presetButtons[3]); } },
        { "link copy", [&] {
             // A flat curve unlike the preset applied just before, so the link has something to
             // change on the right. The single notice expected covers this direct write and the
             // copy together.
             LevelCurve quiet;
             quiet.fill (0.25f);
             h.processor->setCurve (quiet.data(), 0);
             h.set ("linkShape", 1.0f);
             tick();
         } },
    };
    for (const auto& edit : edits)
    {
        notices.count = 0;
        edit.make();
        EXPECT_EQ (notices.count, 1) << edit.name;
    }

    // The link copy left flat curves behind, so the first click changes them. The second writes
    // the same shape again, and only that one is counted.
    click (e.presetButtons[3]);
    notices.count = 0;
    click (e.presetButtons[3]);
    EXPECT_EQ (notices.count, 0) << "a preset that changes nothing";
    h.processor->removeListener (&notices);
}

// Every gesture the window begins it ends, whatever ends the drag: a window closed mid-drag
// (band or knob), a page change mid-drag, SYNC flipped under a held delay knob.
TEST_F (MirvaneEditorFixture, EveryGestureBegunIsEnded)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> parameters;
        // The first function grabs a control and the second ends the drag, though not always with
        // the mouse: in three of the cases it closes the window or changes the page with the
        // button still held.
        std::function<void (MirvaneEditor&)> interrupt;
        std::function<void (MirvaneEditor&)> release;
    };
    const auto grabBand = [this] (MirvaneEditor& e) {
        e.setPage (2);
        auto& view = e.eqView;
        // Each case starts with pre1On at 0, and the double-click on the view makes the band to be
        // dragged. The refresh lets the view take it up before it is grabbed.
        view.mouseDoubleClick (mouseEventAt (view, { 300.0f, 80.0f }, {}, 2));
        view.refresh();
        // The handle's place is worked out from the band the processor now holds, with the view's
        // own size, so the press lands on the handle itself.
        const auto handle = EqGeometry ((float) view.getWidth(), (float) view.getHeight()).bandHandle (h.processor->getEqBands (0)[0]);
        view.mouseDown (mouseEventAt (view, handle, leftHeld));
        view.mouseDrag (mouseEventAt (view, handle + juce::Point<float> (30.0f, 10.0f), leftHeld));
    };
    const auto grabKnob = [] (juce::Slider& knob) {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseEventAt (knob, centre, leftHeld));
        knob.mouseDrag (mouseEventAt (knob, centre - juce::Point<float> (0.0f, 20.0f), leftHeld));
    };
    const auto releaseKnob = [] (juce::Slider& knob) { knob.mouseUp (mouseEventAt (knob, knob.getLocalBounds().getCentre().toFloat())); };

    const Case cases[] = {
        { "window closed mid band drag", { "pre1Freq", "pre1Gain" }, grabBand, [this] (MirvaneEditor&) { editor.reset(); } },
        { "page changed mid band drag", { "pre1Freq", "pre1Gain" }, grabBand, [] (MirvaneEditor& e) { e.setPage (3); } },
        { "window closed mid knob drag", { "mix" }, [&] (MirvaneEditor& e) { grabKnob (e.knobs.mixKnob); },
          [this] (MirvaneEditor&) { editor.reset(); } },
        { "SYNC flipped under a held delay knob", { "timeL", "divisionL" },
          [&] (MirvaneEditor& e) {
              // The knob is bound to timeL at this point, as SYNC is off when the case starts.
              grabKnob (e.knobs.delayKnobs[0]);
              h.set ("sync", 1.0f);
              tick();
          },
          [&] (MirvaneEditor& e) {
              releaseKnob (e.knobs.delayKnobs[0]);
              tick();
              EXPECT_EQ (e.knobs.delayKnobs[0].getProperties()["maxText"].toString(), "1/1") << "rebound once released";
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undoes what an earlier case left behind: the band drags switch things on the EQ, and the
        // last case leaves SYNC on.
        h.set ("sync", 0.0f);
        h.set ("pre1On", 0.0f);
        auto& e = open();
        tick();
        // Sized once and never grown, because the parameters hold pointers to its elements.
        std::vector<GestureCounter> counters (c.parameters.size());
        for (size_t i = 0; i < counters.size(); ++i)
            h.processor->apvts.getParameter (c.parameters[i])->addListener (&counters[i]);
        c.interrupt (e);
        // May destroy the window, so the reference e must not be used after this call. The
        // counters hang on the processor's parameters and stay valid.
        c.release (e);
        for (size_t i = 0; i < counters.size(); ++i)
        {
            EXPECT_EQ (counters[i].begun, counters[i].ended) << c.parameters[i];
            h.processor->apvts.getParameter (c.parameters[i])->removeListener (&counters[i]);
        }
        // Does nothing where the case has already closed the window. Otherwise it closes it here,
        // so that two windows never share the processor when the next one opens.
        editor.reset();
    }
}

TEST_F (MirvaneEditorFixture, ImagerLampOnlyWithSpreadZero)
{
    auto& e = open();
    h.set ("imager", 1.0f);
    // Ends on 0 again, to show that the lamp is enabled once more after the other spreads disabled
    // it.
    for (int spread : { 0, 1, 2, 0 })
    {
        h.set ("spread", (float) spread);
        tick();
        EXPECT_EQ (e.knobs.imagerLamp.isEnabled(), spread == 0) << spread;
        EXPECT_TRUE (e.knobs.imagerLamp.getToggleState()) << "keeps its state";
    }
}

// Pictures of every page at a lived-in state, for people to look at.
TEST_F (MirvaneEditorFixture, PicturesOfEveryPage)
{
    h.set ("mode", 2.0f);
    h.set ("pre1On", 1.0f);
    auto& e = open();
    // Indexed by page number, for pages 0 to 3.
    const char* names[] = { "editor-level", "editor-pitch", "editor-pre-eq", "editor-post-eq" };
    for (int p = 0; p < 4; ++p)
    {
        e.setPage (p);
        tick();
        const auto picture = renderComponent (e);
        savePicture (picture, names[p]);
        // The title's first letter is drawn in the accent.
        bool accentInTitle = false;
        // Searches the area of the first letter and stops at the first pixel close to the accent.
        // The tolerance allows for the blended edges of the glyph.
        for (int x = 16; x < 40 && ! accentInTitle; ++x)
            for (int y = 14; y < 42 && ! accentInTitle; ++y)
                accentInTitle = colourDistance (picture.getPixelAt (x, y), Palette::accentDigital) < 30;
        EXPECT_TRUE (accentInTitle) << names[p];
    }
}

// A minute of audio with the window open and in use (pages switched, presets applied, links
// following, the views refreshing): the audio thread never allocates.
TEST (MirvaneEditorWhilePlaying, AMinuteOfAudioAllocatesNothing)
{
    ProcessorHarness h (48000.0, 512);
    h.set ("sync", 0.0f);
    h.set ("timeL", 180.0f);
    h.set ("repeatsL", 16.0f);
    h.set ("pre2On", 1.0f);
    PitchSteps steps {};
    steps[2] = 7;
    steps[5] = -12;
    h.processor->setPitch (steps.data(), -1);
    MirvaneEditor editor (*h.processor);

    // A fixed seed gives the same noise on every run.
    juce::Random random (11);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;
    // 48000 / 512 = 93.75 blocks a second, rounded up, so the loop plays slightly more than a
    // minute.
    constexpr int blocksPerSecond = 94;
    for (int b = 0; b < 60 * blocksPerSecond; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
        {
            // The counter lives only around processBlock, so what the window allocates in the
            // ticks and page changes below stays out of the sum.
            AllocationCounter counter;
            h.processor->processBlock (block, midi);
            allocations += counter.count();
        }
        // One tick for every two blocks makes 47 ticks for each second of audio.
        if (b % 2 == 0)
            editor.tick();
        if (b % blocksPerSecond == 0)
        {
            const int second = b / blocksPerSecond;
            editor.setPage (second % 4);
            // Called directly, since on pages 1 to 3 the preset buttons are hidden. The delay time
            // below repeats after five seconds and the page after four, so their pairings change
            // from round to round.
            editor.presetButtons[(size_t) (second % 4)].onClick();
            h.set ("timeL", 150.0f + (float) (second % 5) * 20.0f);
        }
    }
#if ! MIRVANE_SANITIZED
    // A build with MIRVANE_SANITIZED set still plays the whole minute but doesn't compare the
    // count.
    EXPECT_EQ (allocations, 0);
#endif
}

// The window's text comes from the typefaces inside the binary: with no system font at all
// (the test command also runs this with JUCE's font path pointed at an empty folder), the
// title and the tab captions are still drawn.
TEST (EditorFonts, TextIsDrawnWithoutSystemFonts)
{
    // Only when the font path is redirected is the list of fonts expected to be empty. If it were
    // not, the text drawn below could come from a system font and would prove nothing.
    if (juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}).isNotEmpty())
        EXPECT_TRUE (juce::Font::findAllTypefaceNames().isEmpty()) << "the system's fonts should be out of reach here";

    ProcessorHarness h (48000.0, 512, 2, false);
    MirvaneEditor editor (*h.processor);
    const auto picture = renderComponent (editor);
    savePicture (picture, "editor-embedded-fonts");
    // Counts the pixels in an area that are near a given ink colour. Text that failed to draw
    // leaves few or none.
    const auto litIn = [&picture] (juce::Rectangle<int> area, juce::Colour ink) {
        int lit = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                lit += colourDistance (picture.getPixelAt (x, y), ink) < 40 ? 1 : 0;
        return lit;
    };
    EXPECT_GT (litIn ({ 16, 14, 140, 28 }, Palette::accentTape), 40) << "the title";
    // The area is shrunk to leave out the button's border, so only its caption can supply the lit
    // pixels. The window opens on LEVEL, so neither EQ tab is the selected one.
    EXPECT_GT (litIn (editor.pageButtons[2].getBounds().reduced (6, 4), Palette::text), 20) << "the PRE EQ tab";
    EXPECT_GT (litIn (editor.pageButtons[3].getBounds().reduced (6, 4), Palette::text), 20) << "the POST EQ tab";
}

// The spectrum and the scope draw on the same ticks whatever the page showed before, so the
// window repaints 30 times a second, not 60: after one or two ticks on LEVEL, every tick on
// which the EQ view asks for a repaint is one on which the scope does too.
TEST_F (MirvaneEditorFixture, SpectrumAndScopeDrawOnTheSameTicks)
{
    h.processor->prepareToPlay (h.rate, 512);
    // One tick and two ticks start the EQ page on an odd and an even count, so views that each
    // kept their own every-other-tick rhythm would fall out of step in one of the two runs.
    for (int ticksBefore : { 1, 2 })
    {
        SCOPED_TRACE (ticksBefore);
        auto& e = open();
        showOnScreen (e);
        // The component takes ownership of the image it is given, so these are not deleted here,
        // and the pointers are good only until the editor is reset.
        auto* eqRepaints = new RepaintCounter();
        auto* scopeRepaints = new RepaintCounter();
        e.eqView.setCachedComponentImage (eqRepaints);
        e.scopeView.setCachedComponentImage (scopeRepaints);
        juce::AudioBuffer<float> noise (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto playAndTick = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            h.processor->processBlock (noise, midi);
            // Cleared after the audio and just before the tick, so only what this tick asks for is
            // counted. This also drops the requests made by the page change below.
            eqRepaints->requests = scopeRepaints->requests = 0;
            tick();
        };
        for (int t = 0; t < ticksBefore; ++t)
            playAndTick();

        e.setPage (2);
        int together = 0, spectrumAlone = 0;
        for (int t = 0; t < 20; ++t)
        {
            playAndTick();
            // Any number of requests within one tick counts as one drawing.
            const bool spectrum = eqRepaints->requests > 0, scope = scopeRepaints->requests > 0;
            together += spectrum && scope;
            spectrumAlone += spectrum && ! scope;
        }
        // Drawing on every other tick gives 10 of 20, and 8 leaves some slack. Without this lower
        // limit the next check would also pass if the spectrum never drew.
        EXPECT_GE (together, 8);
        EXPECT_EQ (spectrumAlone, 0);
        // Closes the window so that the second run begins with a new one, whose ticks are counted
        // from the start.
        editor.reset();
    }
}
