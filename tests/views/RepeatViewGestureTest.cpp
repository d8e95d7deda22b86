#include "RepeatViewFixture.h"
#include "processor/PitchSnap.h"
#include "views/ShapeTools.h"

#include "engine/CurveReading.h"
#include "views/RepeatEditing.h"

namespace
{
// A level can only be drawn to within one pixel of the plot.
constexpr float pixelLevel = 1.0f / 200.0f;
} // namespace

class RepeatViewGestures : public RepeatViewFixture
{
};

// Linked, a stroke on any repeat writes both drawings; unlinked, only the one it started on.
TEST_F (RepeatViewGestures, StrokesWriteTheLinkedOrTheirOwnChannel)
{
    for (const bool linkShape : { true, false })
    {
        SCOPED_TRACE (linkShape ? "linked" : "unlinked");
        h.setFlatCurve (1.0f);
        h.set ("linkShape", linkShape ? 1.0f : 0.0f);
        setTiming (400.0f, 6, 300.0f, 6);
        const int right = tapOf (1, 2);

        click (levelPoint (right, 0.25f));

        const auto leftCurve = h.processor->getCurve (0);
        const auto rightCurve = h.processor->getCurve (1);
        const float position = taps.taps[(size_t) right].position;
        EXPECT_NEAR (curveValueAt (rightCurve.data(), position), 0.25f, pixelLevel);
        EXPECT_NEAR (curveValueAt (leftCurve.data(), position), linkShape ? 0.25f : 1.0f, pixelLevel);
        EXPECT_EQ (leftCurve == rightCurve, linkShape);
    }
}

// A drag that jumps over several repeats between two mouse events still sets every one of
// them, and never leaves the channel it started on.
TEST_F (RepeatViewGestures, FastDragSetsEverySkippedRepeatOnItsOwnChannel)
{
    h.set ("linkShape", 0.0f);
    h.setFlatCurve (1.0f);
    setTiming (300.0f, 12, 250.0f, 12);

    press (levelPoint (tapOf (0, 1), 0.1f));
    dragTo (levelPoint (tapOf (0, 9), 0.5f));
    for (int index = 1; index <= 9; ++index)
    {
        const float expected = 0.1f + 0.4f * (float) (index - 1) / 8.0f;
        EXPECT_NEAR (playedLevel (tapOf (0, index)), expected, 2 * pixelLevel) << "left repeat " << index;
    }

    // Over a right bar the drag keeps to the left drawing: the nearest left repeat takes it.
    const float overRightBar = geometry().tapX (tapOf (1, 5));
    dragTo ({ overRightBar, geometry().levelY (0.9f) });
    release ({});
    EXPECT_NEAR (playedLevel (geometry().nearestTapOnChannel (overRightBar, 0, false)), 0.9f, pixelLevel);
    for (float point : h.processor->getCurve (1))
        EXPECT_EQ (point, 1.0f);
}

// A Shift-drag is a rubber band over the drawing as it was at mouse-down: wherever it went
// before, only the last line is left.
TEST_F (RepeatViewGestures, ShiftDragBackAndForthLeavesNoTrace)
{
    setTiming (300.0f, 12, 300.0f, 12);
    click (levelPoint (tapOf (0, 1), 0.2f));
    update();
    const auto atMouseDown = h.processor->getCurve (0);
    const float anchorLevel = geometry().levelFromY (geometry().levelY (0.2f));

    press (levelPoint (tapOf (0, 5), 0.9f), shiftHeld);
    dragTo (levelPoint (tapOf (0, 10), 0.95f), shiftHeld);
    dragTo (levelPoint (tapOf (0, 3), 0.6f), shiftHeld);
    release ({});

    auto expected = atMouseDown;
    const float endLevel = geometry().levelFromY (geometry().levelY (0.6f));
    drawCurveLine (expected.data(), taps.taps[(size_t) tapOf (0, 1)].position, anchorLevel,
                   taps.taps[(size_t) tapOf (0, 3)].position, endLevel);
    EXPECT_EQ (h.processor->getCurve (0), expected);
}

TEST_F (RepeatViewGestures, DoubleClickRestoresNaturalOrZeroSteps)
{
    setTiming (300.0f, 8, 300.0f, 8);
    for (const bool pitch : { false, true })
    {
        SCOPED_TRACE (pitch ? "pitch" : "level");
        view.setLane (pitch ? RepeatLane::pitch : RepeatLane::level);
        const auto point = pitch ? pitchPoint (tapOf (0, 3), 7) : levelPoint (tapOf (0, 3), 0.1f);
        click (point);
        view.mouseDoubleClick (mouseEventAt (view, point));

        for (int channel = 0; channel < 2; ++channel)
        {
            if (pitch)
                EXPECT_EQ (h.processor->getPitch (channel), PitchSteps {});
            else
                EXPECT_EQ (h.processor->getCurve (channel), makeCurvePreset (CurvePreset::natural));
        }
    }
}

// Turning the page ends the stroke, and a Shift-click on the new page starts a new line
// instead of joining the last point of the other page.
TEST_F (RepeatViewGestures, PageSwitchEndsTheStrokeAndTheLine)
{
    setTiming (300.0f, 8, 300.0f, 8);
    const auto before = h.processor->getCurve (0);
    press (levelPoint (tapOf (0, 1), 0.3f));
    const auto afterPress = h.processor->getCurve (0);
    EXPECT_NE (afterPress, before);

    view.setLane (RepeatLane::pitch);
    dragTo (levelPoint (tapOf (0, 6), 0.9f));
    EXPECT_EQ (h.processor->getCurve (0), afterPress);
    release ({});

    click (pitchPoint (tapOf (0, 5), 10), shiftHeld);
    const auto steps = h.processor->getPitch (0);
    EXPECT_EQ (steps[5], 10);
    for (int index : { 0, 1, 2, 3, 4, 6, 7 })
        EXPECT_EQ (steps[(size_t) index], 0) << "step " << index;
}

// A Shift-click continues from the last point drawn on the same chain: a pitch line by index.
TEST_F (RepeatViewGestures, ShiftClickDrawsAPitchLineFromTheLastPoint)
{
    setTiming (300.0f, 8, 300.0f, 8);
    view.setLane (RepeatLane::pitch);
    click (pitchPoint (tapOf (0, 1), 0));
    click (pitchPoint (tapOf (0, 4), 3), shiftHeld);
    const auto steps = h.processor->getPitch (0);
    EXPECT_EQ (std::vector<int> (steps.begin(), steps.begin() + 6), (std::vector<int> { 0, 0, 1, 2, 3, 0 }));
}

// The hover readout follows the mouse, and leaving the view clears it.
TEST_F (RepeatViewGestures, HoverFollowsTheMouseAndLeavesWithIt)
{
    h.setFlatCurve (0.5f);
    setTiming (375.0f, 7, 250.0f, 5);
    moveTo (levelPoint (tapOf (0, 1), 0.0f));
    EXPECT_EQ (view.headerText(), "L  repeat 2  -  750 ms  -  -6.0 dB  -  0 st");
    view.mouseExit (mouseEventAt (view, { -5.0f, 0.0f }, {}));
    EXPECT_EQ (view.headerText(), "L 7 x 375 ms    R 5 x 250 ms");
}

// A repeat's level (in dB, or "off") and pitch (in semitones) typed from its menu: one undo step
// each; text without a number leaves the field open with the reason; values past the range are
// taken to its end.
TEST_F (RepeatViewGestures, LevelAndPitchCanBeTyped)
{
    setTiming (300.0f, 6, 450.0f, 6);
    const int i = tapOf (0, 2);
    const auto enter = [&] (bool pitch) {
        const auto menu = view.barMenu (i);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == (pitch ? "Enter pitch..." : "Enter level..."))
                it.getItem().action();
    };
    const auto levelNow = [&] { return curveValueAt (h.processor->getCurve (0).data(), taps.taps[(size_t) i].position); };
    const auto pitchNow = [&] { return h.processor->getPitch (0)[(size_t) taps.taps[(size_t) i].index]; };
    struct Entry
    {
        bool pitch;
        const char* typed;
        float expected;
        bool accepted;
    };
    const Entry entries[] = {
        { false, "-6 dB", 0.5012f, true }, { false, "loud", 0.5012f, false }, { false, "+3", 1.0f, true },
        { false, "off", 0.0f, true },      { true, "+7 st", 7.0f, true },    { true, "-30", -24.0f, true },
        { true, "up", -24.0f, false },
    };
    size_t accepted = 0;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.typed);
        view.setLane (entry.pitch ? RepeatLane::pitch : RepeatLane::level);
        update();
        enter (entry.pitch);
        ASSERT_TRUE (view.entryField.isVisible());
        view.entryField.setText (entry.typed);
        view.entryField.commit();
        EXPECT_EQ (view.entryField.isVisible(), ! entry.accepted);
        EXPECT_EQ (view.entryField.refusal().isNotEmpty(), ! entry.accepted);
        EXPECT_NEAR (entry.pitch ? (float) pitchNow() : levelNow(), entry.expected, 2.0e-3f);
        view.entryField.close();
        update();
        accepted += entry.accepted ? 1 : 0;
    }
    EXPECT_EQ (h.processor->history.size(), accepted);
    h.processor->history.undo();
    EXPECT_EQ (pitchNow(), 7) << "one step undone";
}

// With a snap set, a stroke lands on the set's nearest pitch, the wheel steps through the set,
// and the bubble and the bar menu name the interval.
TEST_F (RepeatViewGestures, PitchSnapsToTheSetAndNamesTheInterval)
{
    setTiming (300.0f, 8, 300.0f, 8);
    view.setLane (RepeatLane::pitch);
    h.processor->setPitchSnap (PitchSnap::octavesAndFifths);
    const int i = tapOf (0, 2);
    click (pitchPoint (i, 5));
    EXPECT_EQ (h.processor->getPitch (0)[2], 7) << "+5 drawn, the nearest fifth";
    click (pitchPoint (tapOf (0, 1), 0));
    click (pitchPoint (tapOf (0, 4), 15), shiftHeld);
    const auto line = h.processor->getPitch (0);
    EXPECT_EQ (std::vector<int> (line.begin() + 1, line.begin() + 5), (std::vector<int> { 0, 7, 12, 12 })) << "a line, snapped";

    juce::MouseWheelDetails notch {};
    notch.deltaY = 1.0f;
    view.mouseWheelMove (mouseEventAt (view, pitchPoint (i, 0), {}), notch);
    EXPECT_EQ (h.processor->getPitch (0)[2], 12) << "from a fifth, the wheel goes to the octave";

    update();
    moveTo (pitchPoint (i, 12));
    EXPECT_EQ (view.bubbleText(), juce::String::fromUTF8 ("+12 st \xc2\xb7 octave"));
    const auto menu = view.barMenu (i);
    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    EXPECT_EQ (first.getItem().text, juce::String::fromUTF8 ("+12 st \xc2\xb7 octave"));
}

// The shape tools on a chain's drawing, each one undo step: reverse, shift and (on PITCH)
// mirror; humanise moves levels by at most 1.5 dB; a channel's drawing copies to the other.
TEST_F (RepeatViewGestures, ShapeToolsReshapeAChainInOneStep)
{
    setTiming (300.0f, 5, 300.0f, 5);
    view.setLane (RepeatLane::pitch);
    const int steps[] = { 0, 2, 4, 7, 12 };
    for (int k = 0; k < 5; ++k)
        click (pitchPoint (tapOf (0, k), steps[k]));
    const auto pitchesNow = [&] { const auto p = h.processor->getPitch (0); return std::vector<int> (p.begin(), p.begin() + 5); };
    ASSERT_EQ (pitchesNow(), (std::vector<int> { 0, 2, 4, 7, 12 }));
    struct Case
    {
        int tool;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { ShapeTools::reverse, { 12, 7, 4, 2, 0 } },
        { ShapeTools::earlier, { 2, 4, 7, 12, 12 } },
        { ShapeTools::later, { 0, 0, 2, 4, 7 } },
        { ShapeTools::mirror, { 0, -2, -4, -7, -12 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (ShapeTools::name (c.tool));
        view.applyTool (tapOf (0, 1), c.tool);
        EXPECT_EQ (pitchesNow(), c.expected);
        EXPECT_EQ (h.processor->history.undoName(), juce::String (ShapeTools::name (c.tool)).toLowerCase() + " pitches");
        h.processor->history.undo();
        update();
        EXPECT_EQ (pitchesNow(), (std::vector<int> { 0, 2, 4, 7, 12 }));
    }

    view.setLane (RepeatLane::level);
    update();
    const auto levelsNow = [&] {
        std::vector<float> levels;
        for (int k = 0; k < 5; ++k)
            levels.push_back (curveValueAt (h.processor->getCurve (0).data(), taps.taps[(size_t) tapOf (0, k)].position));
        return levels;
    };
    const auto natural = levelsNow();
    view.applyTool (tapOf (0, 0), ShapeTools::reverse);
    const auto reversed = levelsNow();
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (reversed[(size_t) k], natural[(size_t) (4 - k)], 1.0e-5f) << "repeat " << k;
    view.applyTool (tapOf (0, 0), ShapeTools::humanise);
    const auto humanised = levelsNow();
    for (int k = 0; k < 5; ++k)
        EXPECT_LE (std::abs (20.0f * std::log10 (humanised[(size_t) k] / reversed[(size_t) k])), 1.5001f) << "repeat " << k;

    h.set ("linkShape", 0.0f);
    update();
    view.copyChannel (0);
    EXPECT_EQ (h.processor->getCurve (1), h.processor->getCurve (0)) << "L to R";
}
