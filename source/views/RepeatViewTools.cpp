// The shape tools of a bar's menu: reverse, shift, mirror and humanise a chain's drawing on this
// page's lane, and copy one channel's drawing over the other's.
#include "RepeatView.h"

#include "RepeatEditing.h"
#include "ShapeTools.h"
#include "engine/CurveReading.h"
#include "processor/PitchSnap.h"

#include <algorithm>
#include <cmath>

// The menu's actions run after this returns, when the view may be gone or on another page. They
// therefore hold a SafePointer, which turns null with the view, and the page shown now, and do
// nothing if either no longer fits.
void RepeatView::addToolItems (juce::PopupMenu& menu, int i)
{
    const juce::Component::SafePointer<RepeatView> view (this);
    const auto shown = lane;
    menu.addSeparator();
    for (int tool = 0; tool < ShapeTools::toolCount; ++tool)
        if (tool != ShapeTools::mirror || lane != RepeatLane::level)
            menu.addItem (ShapeTools::name (tool), [view, i, tool, shown] {
                if (view != nullptr && view->lane == shown)
                    view->applyTool (i, tool);
            });
    // While linked the right channel plays the left drawing: there is nothing to copy.
    for (const int from : { 0, 1 })
        menu.addItem (from == 0 ? "Copy L to R" : "Copy R to L", ! linked, false, [view, from, shown] {
            if (view != nullptr && view->lane == shown)
                view->copyChannel (from);
        });
}

// Lifts the chain's values into a plain list, lets ShapeTools work on that, and writes the results
// back to the same repeats, leaving the channel's other slots as they were.
void RepeatView::applyTool (int i, int tool)
{
    // The index was taken when the menu was built; the taps may have become fewer since.
    if (i < 0 || i >= taps.count)
        return;
    const auto before = processor.storedShapes();
    editChannel = channelOf (i);
    const int chain = taps.taps[(size_t) i].rightChain;
    // The chain's repeats drawn on this channel, first first.
    std::vector<RepeatTap> chainTaps;
    // Both tests are needed: repeats of this chain that read the other channel's drawing must not
    // be written into this one. Repeat i itself passes, so the list is never empty.
    for (const auto& tap : taps)
        if (tap.rightChain == chain && shapeChannel (tap, linked) == editChannel)
            chainTaps.push_back (tap);
    // The tools take the list as the order of the repeats, and the level lines further down join
    // neighbours in it.
    std::sort (chainTaps.begin(), chainTaps.end(), [] (const RepeatTap& a, const RepeatTap& b) { return a.index < b.index; });
    std::vector<float> values;
    for (const auto& tap : chainTaps)
        values.push_back (lane == RepeatLane::pitch   ? (float) pitches[editChannel][tap.index]
                          : lane == RepeatLane::level ? curveValueAt (curves[editChannel], tap.position)
                                                      : shownLaneValue (lane, laneValues (editChannel)[tap.index], tap.outChannel));
    const auto kind = lane == RepeatLane::pitch   ? ShapeTools::Values::pitches
                      : lane == RepeatLane::level ? ShapeTools::Values::levels
                                                  : ShapeTools::Values::aboutTheMiddle;
    const auto result = ShapeTools::applied (tool, values, kind, random);

    if (lane == RepeatLane::pitch)
    {
        int work[pitchSlotCount];
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), work);
        // Results come back as floats: 6.6 becomes 7, which is then moved to a step the current
        // snap allows.
        for (size_t k = 0; k < chainTaps.size(); ++k)
            work[chainTaps[k].index] = PitchSnap::snap (processor.pitchSnap(), juce::roundToInt (result[k]));
        processor.setPitch (work, writeChannel());
    }
    else if (lane != RepeatLane::level)
    {
        float work[pitchSlotCount];
        std::copy (laneValues (editChannel), laneValues (editChannel) + pitchSlotCount, work);
        for (size_t k = 0; k < chainTaps.size(); ++k)
            work[chainTaps[k].index] = storedLaneValue (lane, result[k], chainTaps[k].outChannel);
        writeLane (work, writeChannel());
    }
    else
    {
        float work[curvePointCount];
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
        // A single repeat has no neighbour to draw a line to, so its value fills the whole curve.
        if (chainTaps.size() == 1)
            std::fill (std::begin (work), std::end (work), result[0]);
        // Each pair of neighbours gets a straight piece, so three repeats make two, meeting at the
        // middle one's value.
        for (size_t k = 0; k + 1 < chainTaps.size(); ++k)
            drawCurveLine (work, chainTaps[k].position, result[k], chainTaps[k + 1].position, result[k + 1]);
        processor.setCurve (work, writeChannel());
    }
    processor.shapesEdited (juce::String (ShapeTools::name (tool)).toLowerCase() + " " + lanesName(), before);
    refresh();
}

void RepeatView::copyChannel (int from)
{
    // Names the target channel outright instead of asking writeChannel(), as the edit goes to the
    // side opposite the source. from must be 0 or 1.
    const int to = 1 - from;
    const auto before = processor.storedShapes();
    if (lane == RepeatLane::pitch)
        processor.setPitch (pitches[from], to);
    else if (lane == RepeatLane::level)
        processor.setCurve (curves[from], to);
    else
        writeLane (laneValues (from), to);
    processor.shapesEdited (from == 0 ? "copy L to R" : "copy R to L", before);
    refresh();
}
