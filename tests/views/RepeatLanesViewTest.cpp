#include "RepeatViewFixture.h"

#include "Pictures.h"
#include "engine/RepeatTone.h"
#include "views/ShapeTools.h"

#include <cmath>

namespace
{
juce::String undoName (ProcessorHarness& h)
{
    return h.processor->history.undoName();
}
} // namespace

class RepeatLanesView : public RepeatViewFixture
{
protected:
    explicit RepeatLanesView (bool prepare = false) : RepeatViewFixture (2, prepare) {}

    juce::Point<float> lanePoint (int i, float shown) const { return { geometry().tapX (i), geometry().laneY (shown) }; }
    LaneValues stored (RepeatLane lane, int channel) const
    {
        const auto shapes = h.processor->storedShapes();
        return lane == RepeatLane::pan ? shapes.pan[channel] : shapes.tone[channel];
    }
};

class RepeatLanesHeard : public RepeatLanesView
{
protected:
    RepeatLanesHeard() : RepeatLanesView (true) {}
};

// The PAN page draws the place a repeat is heard at, whichever side it comes from; the TONE page
// the tone. A press sets one repeat, a drag fills the repeats between, Shift draws a line; each
// stroke is one undo step, and double-click puts the page back to neutral.
TEST_F (RepeatLanesView, StrokesDrawThePlaceHeardAndTheTone)
{
    setTiming (300.0f, 8, 300.0f, 8);
    h.set ("linkShape", 0.0f);
    update();
    struct Case
    {
        RepeatLane lane;
        int chain;
        float shown, stored;
    };
    const Case cases[] = {
        { RepeatLane::pan, 0, -1.0f, 0.0f },  // the left repeat on its own side
        { RepeatLane::pan, 0, 1.0f, 1.0f },
        { RepeatLane::pan, 0, 0.0f, 0.5f },
        { RepeatLane::pan, 1, 1.0f, 0.0f },   // the right repeat on its own side
        { RepeatLane::pan, 1, -0.5f, 0.75f },
        { RepeatLane::tone, 0, -1.0f, -1.0f },
        { RepeatLane::tone, 1, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.lane == RepeatLane::pan ? "pan" : "tone") << " chain " << c.chain << " at " << c.shown);
        view.setLane (c.lane);
        const int i = tapOf (c.chain, 2);
        click (lanePoint (i, c.shown));
        EXPECT_NEAR (stored (c.lane, c.chain)[2], c.stored, 0.01f);
        EXPECT_EQ (stored (c.lane, 1 - c.chain)[2], 0.0f) << "unlinked, the other side keeps its own";
        if (c.stored != 0.0f)  // a stroke that changes nothing is no step
            EXPECT_EQ (undoName (h), c.lane == RepeatLane::pan ? "pan stroke" : "tone stroke");
        view.mouseDoubleClick (mouseEventAt (view, lanePoint (i, c.shown)));
        EXPECT_EQ (stored (c.lane, c.chain), LaneValues {});
    }

    // A drag from repeat 1 to repeat 5 fills every repeat between on a straight line.
    view.setLane (RepeatLane::pan);
    press (lanePoint (tapOf (0, 1), -1.0f));
    dragTo (lanePoint (tapOf (0, 5), 1.0f));
    release ({});
    const auto walk = stored (RepeatLane::pan, 0);
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR (walk[(size_t) k], (float) (k - 1) / 4.0f, 0.01f) << "repeat " << k;

    // Shift continues the line from the last point: to repeat 7 at the centre.
    click (lanePoint (tapOf (0, 7), 0.0f), shiftHeld);
    EXPECT_NEAR (stored (RepeatLane::pan, 0)[6], 0.75f, 0.01f);
    EXPECT_NEAR (stored (RepeatLane::pan, 0)[7], 0.5f, 0.01f);

    // Linked, a stroke begun on a left bar stays with the left bars even where a right one is
    // nearer the hand: sweeping the whole tail at the top sends every left repeat right (and
    // the right ones, their mirror, left).
    h.set ("linkShape", 1.0f);
    update();
    view.mouseDoubleClick (mouseEventAt (view, lanePoint (tapOf (0, 0), 0.0f)));
    press (lanePoint (tapOf (0, 0), 1.0f));
    for (int k = 0; k < 8; ++k)
        for (const int chain : { 0, 1 })
            dragTo (lanePoint (tapOf (chain, k), 1.0f));
    release ({});
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (stored (RepeatLane::pan, 0)[(size_t) k], 1.0f) << "repeat " << k;
}

// The bar menu's typed values, ready-made shapes, tools and the wheel, each one undo step, and
// the readouts with their units.
TEST_F (RepeatLanesView, MenuEntriesToolsAndReadouts)
{
    setTiming (300.0f, 5, 300.0f, 5);
    h.set ("linkShape", 0.0f);
    update();

    struct Entry
    {
        RepeatLane lane;
        int chain;
        const char* typed;
        float stored;
        bool accepted;
    };
    const Entry entries[] = {
        { RepeatLane::pan, 1, "L 40", 0.7f, true },  // the right repeat 40 % left of centre
        { RepeatLane::pan, 0, "R 100", 1.0f, true },
        { RepeatLane::pan, 0, "c", 0.5f, true },
        { RepeatLane::pan, 0, "-150", 0.0f, true },
        { RepeatLane::pan, 0, "left", 0.0f, false },
        { RepeatLane::tone, 0, "LP 800 Hz", toneForCutoff (800.0f, false), true },
        { RepeatLane::tone, 0, "hp 1k", toneForCutoff (1000.0f, true), true },
        { RepeatLane::tone, 0, "flat", 0.0f, true },
        { RepeatLane::tone, 0, "-50", -0.5f, true },
        { RepeatLane::tone, 0, "bright", 0.0f, false },
    };
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.typed);
        view.setLane (entry.lane);
        const int i = tapOf (entry.chain, 3);
        view.enterValue (i);
        ASSERT_TRUE (view.entryField.isVisible());
        view.entryField.setText (entry.typed);
        view.entryField.commit();
        EXPECT_EQ (view.entryField.isVisible(), ! entry.accepted);
        EXPECT_EQ (view.entryField.refusal().isNotEmpty(), ! entry.accepted);
        if (entry.accepted)
        {
            EXPECT_NEAR (stored (entry.lane, entry.chain)[3], entry.stored, 1.0e-4f);
            EXPECT_EQ (undoName (h), entry.lane == RepeatLane::pan ? "typed pan" : "typed tone");
        }
        view.entryField.setVisible (false);
    }

    // What the readouts say over the right chain's repeat 3, now 40 % left, and a dark tone.
    update();
    view.setLane (RepeatLane::pan);
    moveTo (lanePoint (tapOf (1, 3), -0.4f));
    EXPECT_EQ (view.bubbleText(), "L 40");
    EXPECT_TRUE (view.headerText().endsWith ("L 40")) << view.headerText();
    view.setLane (RepeatLane::tone);
    moveTo (lanePoint (tapOf (0, 3), -0.5f));
    EXPECT_EQ (view.bubbleText(), "LP 2.2 kHz");

    // The wheel moves a pan 5 % of the way a notch.
    view.setLane (RepeatLane::pan);
    juce::MouseWheelDetails notch {};
    notch.deltaY = 1.0f;
    view.mouseWheelMove (mouseEventAt (view, lanePoint (tapOf (1, 3), 0.0f), {}), notch);
    EXPECT_NEAR (stored (RepeatLane::pan, 1)[3], 0.675f, 1.0e-5f) << "from L 40 to L 35";
    EXPECT_EQ (undoName (h), "pan wheel");

    // Linear walks each side across to the other along the tail, both channels at once.
    view.applyLaneShape (1);
    const auto left = stored (RepeatLane::pan, 0), right = stored (RepeatLane::pan, 1);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_NEAR (left[4], 1.0f, 1.0e-5f);
    EXPECT_NEAR (left[2], 0.5f, 0.02f);
    EXPECT_EQ (left, right);
    EXPECT_EQ (undoName (h), "Linear pan");

    // Mirror turns every place the other way about the centre; humanise moves each a little.
    update();
    view.applyTool (tapOf (0, 0), ShapeTools::mirror);
    const auto mirrored = stored (RepeatLane::pan, 0);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (mirrored[(size_t) k], 1.0f - left[(size_t) k], 1.0e-5f) << "repeat " << k;
    EXPECT_EQ (undoName (h), "mirror pans");
    view.applyTool (tapOf (0, 0), ShapeTools::humanise);
    const auto humanised = stored (RepeatLane::pan, 0);
    for (int k = 0; k < 5; ++k)
        EXPECT_LE (std::abs (humanised[(size_t) k] - mirrored[(size_t) k]), 0.04f + 1.0e-5f) << "repeat " << k;
    view.copyChannel (0);
    EXPECT_EQ (stored (RepeatLane::pan, 1), stored (RepeatLane::pan, 0));
    h.processor->history.undo();
    EXPECT_NE (stored (RepeatLane::pan, 1), stored (RepeatLane::pan, 0)) << "the copy is one undo step";
}

// A stroke on each lane reaches the sound: a left repeat drawn hard right leaves the left
// output for the right one, and one drawn dark loses its highs.
TEST_F (RepeatLanesHeard, AStrokeOnEachLaneIsHeard)
{
    h.set ("mode", 2);
    h.set ("mix", 100);
    h.setFlatCurve (1.0f);
    setTiming (100.0f, 1, 100.0f, 1);
    h.set ("linkShape", 0.0f);
    update();
    const auto levels = [&] (double hz) {
        juce::AudioBuffer<float> input (2, 24000);
        input.clear();
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (0, n, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / 48000.0));
        const auto out = h.run (input);
        return std::pair<float, float> { out.getRMSLevel (0, 12000, 12000), out.getRMSLevel (1, 12000, 12000) };
    };
    const auto before = levels (6000.0);

    view.setLane (RepeatLane::pan);
    click (lanePoint (tapOf (0, 0), 1.0f));
    const auto panned = levels (6000.0);
    EXPECT_LT (panned.first, 1.0e-4f);
    EXPECT_NEAR (panned.second, before.first, 1.0e-3f);

    view.setLane (RepeatLane::tone);
    click (lanePoint (tapOf (0, 0), -1.0f));
    const auto darkened = levels (6000.0);
    EXPECT_LT (20.0f * std::log10 (darkened.second / panned.second), -20.0f);
}

// The PAN page's bars stand from the centre line to the place each repeat is heard at; the
// TONE page's from flat to the tone.
TEST_F (RepeatLanesView, BarsStandFromTheMiddleToTheirValue)
{
    setTiming (375.0f, 6, 375.0f, 6);
    LaneValues walk {};
    for (int k = 0; k < 6; ++k)
        walk[(size_t) k] = (float) k / 5.0f;
    h.processor->setPan (walk.data(), -1);
    h.processor->setTone (walk.data(), -1);
    for (const auto lane : { RepeatLane::pan, RepeatLane::tone })
    {
        view.setLane (lane);
        update();
        const auto image = renderComponent (view);
        savePicture (image, lane == RepeatLane::pan ? "repeat-view-pan" : "repeat-view-tone");
        const auto geo = geometry();
        for (int k : { 0, 5 })
        {
            SCOPED_TRACE (testing::Message() << "repeat " << k);
            const int i = tapOf (0, k);
            // Left repeat k stands at 2k/5 - 1 on PAN, at k/5 on TONE.
            const float shown = lane == RepeatLane::pan ? 2.0f * walk[(size_t) k] - 1.0f : walk[(size_t) k];
            const float end = geo.laneY (shown);
            const float inside = (end + geo.plotMiddle()) / 2.0f;
            if (std::abs (end - geo.plotMiddle()) > 8.0f)
                EXPECT_GT (colourDistance (image.getPixelAt ((int) geo.tapX (i), (int) inside), Palette::panel), 20);
            const float beyond = shown >= 0.0f ? end - 6.0f : end + 6.0f;
            EXPECT_LE (colourDistance (image.getPixelAt ((int) geo.tapX (i), (int) beyond), Palette::panel), 8);
        }
    }
}

// With the MOD section swinging the repeats, each bar wears a mark across its cap as wide as its
// swing (a few pixels at least, wider along a drifting tail); without it, none.
TEST_F (RepeatLanesView, SwingingRepeatsShowHowFarTheyMove)
{
    setTiming (375.0f, 6, 375.0f, 6);
    h.setFlatCurve (0.5f);
    const auto markWidth = [&] (int i) {
        update();
        const auto image = renderComponent (view);
        const auto geo = geometry();
        const int y = (int) (geo.levelY (0.5f) - 4.0f);
        int lit = 0;
        for (int x = (int) geo.tapX (i) - 40; x <= (int) geo.tapX (i) + 40; ++x)
            lit += colourDistance (image.getPixelAt (x, y), Palette::panel) > 60 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ (markWidth (tapOf (0, 0)), 0) << "still repeats wear no mark";
    h.set ("modDepth", 20.0f);
    EXPECT_GE (markWidth (tapOf (0, 0)), 6);
    h.set ("modDrift", 100.0f);
    EXPECT_GT (markWidth (tapOf (0, 5)), 2 * markWidth (tapOf (0, 0))) << "drift: the last repeat swings furthest";
    savePicture (renderComponent (view), "repeat-view-swing");
}
