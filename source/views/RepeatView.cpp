/*
 * Edits the repeats' levels, pitches, pans and tones with the mouse, working from cached copies of
 * what the processor holds. Each edit copies a cached drawing, changes the copy, sends it to the
 * processor and calls refresh, which reads everything back and rebuilds the tap list if something
 * differs. A stroke runs from mouseDown to endStroke and is reported once, against the shapes
 * stored before its first write; wheel, menu and reset edits report themselves at once. The anchor
 * is where the current line starts, and the last point outlives the stroke so that a Shift-click
 * can continue from it.
 */
#include "RepeatView.h"

#include "RepeatEditing.h"
#include "RepeatViewTexts.h"
#include "ShapeTools.h"
#include "engine/CurveReading.h"
#include "processor/CurvePreset.h"
#include "processor/PitchSnap.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// The shared N makes arrays of different lengths a compile error, so the comparison can't run past
// either one.
template <typename T, size_t N>
bool sameValues (const T (&cached)[N], const std::array<T, N>& fresh)
{
    return std::equal (std::begin (cached), std::end (cached), fresh.begin());
}

// Exact comparison is meant: the cached timing is a copy of an earlier result, so a difference of
// any size is a real change.
bool sameTiming (const DelayTiming& a, const DelayTiming& b)
{
    return a.left.repeats == b.left.repeats && a.right.repeats == b.right.repeats && a.pingPong == b.pingPong
        && a.stereo == b.stereo && a.spreadMs == b.spreadMs && a.left.delayMs == b.left.delayMs
        && a.right.delayMs == b.right.delayMs;
}
} // namespace

RepeatView::RepeatView (MirvaneProcessor& p) : processor (p)
{
    timing.left = { 375.0, 10 };
    timing.right = { 375.0, 10 };
    timing.pingPong = false;
    timing.stereo = true;
    timing.spreadMs = 0.0;
    addChildComponent (entryField);
}

// A window closed mid-stroke still tells the host about the drawing it changed.
RepeatView::~RepeatView()
{
    // The view's members and the processor reference are still usable here, before any member is
    // destroyed.
    endStroke();
}

void RepeatView::endStroke()
{
    // Called from mouseUp, a lane change and the destructor, so it may run with no stroke open.
    // The flag is cleared before the report, and one stroke is therefore reported once.
    if (! strokeOpen)
        return;
    strokeOpen = false;
    processor.shapesEdited (strokeName, strokeStart);
}

const char* RepeatView::laneName() const
{
    // The order must follow the RepeatLane enum, whose value is the index.
    static const char* const names[] = { "level", "pitch", "pan", "tone" };
    return names[(int) lane];
}

juce::String RepeatView::lanesName() const
{
    return juce::String (laneName()) + (lane == RepeatLane::pitch ? "es" : "s");
}

float RepeatView::shownOf (int i) const
{
    const auto& tap = taps.taps[(size_t) i];
    return shownLaneValue (lane, laneValues (channelOf (i))[tap.index], tap.outChannel);
}

// Pitch comes back as whole semitones held in a float, so one set of anchor and last values serves
// all lanes.
float RepeatView::valueFromY (const RepeatGeometry& geo, float y) const
{
    switch (lane)
    {
        case RepeatLane::level: return geo.levelFromY (y);
        case RepeatLane::pitch: return (float) geo.pitchFromY (y);
        case RepeatLane::pan:
        case RepeatLane::tone:
        default: return geo.laneFromY (y);
    }
}

// A level is read off the curve at the repeat's position; the other lanes look up a slot by the
// repeat's index in its chain.
float RepeatView::valueY (const RepeatGeometry& geo, int i) const
{
    switch (lane)
    {
        case RepeatLane::level: return geo.levelY (curveValueAt (curves[channelOf (i)], positionOf (i)));
        case RepeatLane::pitch: return geo.pitchY (stepOf (i));
        case RepeatLane::pan:
        case RepeatLane::tone:
        default: return geo.laneY (shownOf (i));
    }
}

void RepeatView::writeLane (const float* values, int channel)
{
    // Level and pitch have to be ruled out before the call, because whatever is not pan is written
    // as tone.
    if (lane == RepeatLane::pan)
        processor.setPan (values, channel);
    else
        processor.setTone (values, channel);
}

RepeatGeometry RepeatView::geometry() const
{
    // The geometry refers to timing and taps but copies the span. One kept across a refresh would
    // mix the new repeats with the old span, so the handlers use theirs before refreshing.
    return { (float) getWidth(), (float) getHeight(), timing, taps, spanMs };
}

int RepeatView::stepOf (int i) const
{
    const auto& tap = taps.taps[(size_t) i];
    // While linked, repeats on both sides read the left drawing.
    return pitches[shapeChannel (tap, linked)][tap.index];
}

void RepeatView::refresh()
{
    const auto fresh = processor.computeTiming();
    const bool nowLinked = isOn (processor.params.linkShape);
    const bool nowStacked = isOn (processor.params.stackPitch);
    const auto shapes = readLinkedShapes (processor.levelCurves, processor.pitchSteps, processor.panLanes, processor.toneLanes, nowLinked);

    const auto nowModulation = processor.modulationSettings();
    // Compared before the assignment below, which would otherwise make the two settings equal. The
    // new settings are stored even if nothing else changed.
    const bool sameSwing = nowModulation.depthCents == modulation.depthCents && nowModulation.rateHz == modulation.rateHz
                        && nowModulation.shape == modulation.shape && nowModulation.drift == modulation.drift;
    modulation = nowModulation;
    // An empty tap list never counts as unchanged, so the list is built again on each call until
    // it holds a repeat.
    bool unchanged = taps.count > 0 && nowLinked == linked && nowStacked == stacked && sameTiming (fresh, timing) && sameSwing;
    for (int c = 0; c < 2 && unchanged; ++c)
        unchanged = sameValues (curves[c], shapes.curve[c]) && sameValues (pitches[c], shapes.pitch[c])
                 && sameValues (pans[c], shapes.pan[c]) && sameValues (tones[c], shapes.tone[c]);
    if (unchanged)
        return;

    timing = fresh;
    linked = nowLinked;
    stacked = nowStacked;
    for (int c = 0; c < 2; ++c)
    {
        std::copy (shapes.curve[c].begin(), shapes.curve[c].end(), curves[c]);
        std::copy (shapes.pitch[c].begin(), shapes.pitch[c].end(), pitches[c]);
        std::copy (shapes.pan[c].begin(), shapes.pan[c].end(), pans[c]);
        std::copy (shapes.tone[c].begin(), shapes.tone[c].end(), tones[c]);
    }
    // Built from the copies made just above, so taps and cached drawings describe the same state.
    // Pans and tones are assigned afterwards because they go onto the finished list.
    taps = timing.buildTaps (curves[0], curves[1], pitches[0], pitches[1], stacked);
    assignLanes (taps, pans[0], pans[1], tones[0], tones[1]);
    spanMs = timing.displaySpanMs();
    // The readout names the repeat under the mouse now, not the one it was over before the change
    // (a preset loaded from the menu moves every repeat).
    if (! dragging)
        hoverIndex = isMouseOver() ? geometry().nearestTap ((float) getMouseXYRelative().x) : -1;
    repaint();
}

void RepeatView::setLane (RepeatLane shown)
{
    if (shown == lane)
        return;
    // The open stroke keeps the old lane's name, which was fixed at mouse-down. With dragging off,
    // further movement of a held button draws nothing on the new lane.
    lane = shown;
    dragging = false;
    endStroke();
    repaint();
}

void RepeatView::mouseMove (const juce::MouseEvent& e)
{
    const int i = geometry().nearestTap (e.position.x);
    // The mouse moves far more often than the nearest repeat changes, so it repaints only on a
    // change.
    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void RepeatView::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        repaint();
    }
}

void RepeatView::mouseUp (const juce::MouseEvent&)
{
    // The line memory stays for a later Shift-click.
    dragging = false;
    // A press that opened the menu started no stroke, and then this does nothing.
    endStroke();
}

void RepeatView::mouseDown (const juce::MouseEvent& e)
{
    const auto geo = geometry();
    // The press looks at the repeats of both channels, and the one it finds decides which drawing
    // the stroke edits. Later movement is limited to that drawing, or to one chain on the pan
    // lane.
    const int i = geo.nearestTap (e.position.x);
    if (i < 0)
        return;
    if (e.mods.isPopupMenu())
    {
        // Inside the window, as a plug-in's menus are best kept.
        barMenu (i).showMenuAsync (juce::PopupMenu::Options()
                                       .withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 })
                                       .withParentComponent (getTopLevelComponent()));
        return;
    }

    dragging = true;
    strokeOpen = true;
    strokeName = juce::String (laneName()) + " stroke";
    // Has to be taken before the first write below, since it is the state the finished stroke is
    // compared with.
    strokeStart = processor.storedShapes();
    lineDrag = e.mods.isShiftDown();
    editChannel = channelOf (i);
    const float v = valueFromY (geo, e.position.y);

    // Shift-click continues a line from the last point drawn on this lane, channel and chain.
    const bool joined = lineDrag && lastIndex >= 0 && lastIndex < taps.count && lastLane == lane
                     && channelOf (lastIndex) == editChannel
                     && taps.taps[(size_t) lastIndex].rightChain == taps.taps[(size_t) i].rightChain;
    // Without a point to continue from, the line starts and ends at repeat i, so just that
    // repeat's value is set on the slot lanes.
    anchorIndex = joined ? lastIndex : i;
    anchorValue = joined ? lastValue : v;
    hoverIndex = i;

    if (lane == RepeatLane::pitch)
    {
        // The drawing before this stroke's first change. A Shift drag starts from it again at each
        // move, so the line can swing without leaving earlier positions behind.
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), pitchSnapshot);
        int work[pitchSlotCount];
        std::copy (std::begin (pitchSnapshot), std::end (pitchSnapshot), work);
        drawPitchLine (work, taps, editChannel, linked, anchorIndex, anchorValue, i, v, processor.pitchSnap());
        processor.setPitch (work, writeChannel());
    }
    else if (lane != RepeatLane::level)
    {
        std::copy (laneValues (editChannel), laneValues (editChannel) + pitchSlotCount, laneSnapshot);
        float work[pitchSlotCount];
        std::copy (std::begin (laneSnapshot), std::end (laneSnapshot), work);
        drawLaneLine (work, taps, editChannel, linked, anchorIndex, anchorValue, i, v, lane);
        writeLane (work, writeChannel());
    }
    else
    {
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), levelSnapshot);
        float work[curvePointCount];
        std::copy (std::begin (levelSnapshot), std::end (levelSnapshot), work);
        // Joins repeat i to both its neighbours first; a continued line is then laid over the
        // stretch back to the anchor.
        setCurvePoint (work, taps, i, v);
        if (joined)
            drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
        processor.setCurve (work, writeChannel());
    }

    // Brings the caches up to what the processor now holds, so the next movement builds on this
    // edit.
    refresh();
    // This is the value pointed at, before any pitch snapping, so a continued line starts from
    // where the hand was.
    lastValue = v;
    lastLane = lane;
    lastIndex = i;
}

// The timing can change under a stroke (automated repeat counts); an anchor that no longer
// names a repeat of the edited drawing restarts the line where the mouse is.
bool RepeatView::anchorUsable() const
{
    return anchorIndex >= 0 && anchorIndex < taps.count && channelOf (anchorIndex) == editChannel;
}

void RepeatView::mouseDrag (const juce::MouseEvent& e)
{
    const auto geo = geometry();
    // A pan is drawn as the place heard, so a linked stroke keeps to the side it started on:
    // the bar under the hand follows it, and the other side's mirrors it.
    const int i = lane == RepeatLane::pan && anchorIndex >= 0 && anchorIndex < taps.count
                      ? geo.nearestTapOfChain (e.position.x, taps.taps[(size_t) anchorIndex].rightChain)
                      : geo.nearestTapOnChannel (e.position.x, editChannel, linked);
    // Dragging is off when the press found no repeat, opened the menu, or was cut short by a lane
    // change.
    if (! dragging || i < 0)
        return;

    hoverIndex = i;
    const float v = valueFromY (geo, e.position.y);
    // Has to come before the drawing calls, which use the anchor as an index into the tap list.
    if (! anchorUsable())
    {
        anchorIndex = i;
        anchorValue = v;
    }

    // A Shift line starts from the snapshot, with its anchor fixed. A freehand stroke starts from
    // the current drawing and adds one segment for each movement.
    if (lane == RepeatLane::pitch)
        drawPitchStroke (i, v, lineDrag ? pitchSnapshot : pitches[editChannel]);
    else if (lane == RepeatLane::level)
        dragLevel (i, v);
    else
        drawLaneStroke (i, v, lineDrag ? laneSnapshot : laneValues (editChannel));
}

void RepeatView::drawLaneStroke (int i, float v, const float* base)
{
    // The edit goes into a copy, not the cache: had the cache been changed directly, refresh would
    // find it equal to the processor's values and skip the rebuild and the repaint.
    float work[pitchSlotCount];
    std::copy (base, base + pitchSlotCount, work);
    drawLaneLine (work, taps, editChannel, linked, anchorIndex, anchorValue, i, v, lane);
    // Moving the anchor along makes the next freehand segment begin here. It has to follow the
    // drawing call, which needs the old anchor.
    if (! lineDrag)
    {
        anchorValue = v;
        anchorIndex = i;
    }
    lastValue = v;
    lastIndex = i;
    writeLane (work, writeChannel());
    refresh();
}

void RepeatView::drawPitchStroke (int i, float v, const int* base)
{
    int work[pitchSlotCount];
    std::copy (base, base + pitchSlotCount, work);
    // Snapping applies to each repeat along the line, while the anchor below keeps the unsnapped
    // value. The line's slope therefore follows the hand, not the snapped pitches.
    drawPitchLine (work, taps, editChannel, linked, anchorIndex, anchorValue, i, v, processor.pitchSnap());
    if (! lineDrag)
    {
        anchorValue = v;
        anchorIndex = i;
    }
    lastValue = v;
    lastIndex = i;
    processor.setPitch (work, writeChannel());
    refresh();
}

void RepeatView::dragLevel (int i, float v)
{
    lastValue = v;
    lastIndex = i;
    float work[curvePointCount];

    if (lineDrag)
    {
        // A rubber band from the anchor over the curve as it was at mouse-down.
        std::copy (std::begin (levelSnapshot), std::end (levelSnapshot), work);
        // Only the stretch between the anchor and repeat i is replaced; beyond it the curve keeps
        // its shape from mouse-down.
        drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
        processor.setCurve (work, writeChannel());
        refresh();
        return;
    }

    // The line from the previous point fills the repeats a fast mouse skipped.
    std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
    setCurvePoint (work, taps, i, v);
    // While the mouse stays on one repeat there is no stretch to fill, and setCurvePoint alone
    // moves it.
    if (i != anchorIndex)
        drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
    processor.setCurve (work, writeChannel());
    refresh();
    // Updated last, since the line above still runs from the previous anchor.
    anchorValue = v;
    anchorIndex = i;
}

void RepeatView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With no repeats the index is -1, which resetDrawing takes as the left drawing.
    if (! e.mods.isPopupMenu())
        resetDrawing (geometry().nearestTap (e.position.x));
}

void RepeatView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Some systems turn a Shift scroll into a sideways one, and Shift picks the fine step here, so
    // a purely horizontal movement counts too.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const int i = geometry().nearestTap (e.position.x);
    if (delta == 0.0f || i < 0 || dragging)
        return;
    // Only the direction is used, so each event is one notch however large its delta. A reversed
    // wheel flips it: a positive delta then steps down.
    const int direction = (delta > 0.0f) != wheel.isReversed ? 1 : -1;
    const auto repeat = taps.taps[(size_t) i];
    editChannel = channelOf (i);
    // Taken before the write, as the state this notch is reported against.
    const auto before = processor.storedShapes();
    const auto stepName = juce::String (laneName()) + " wheel";
    const EditHistory::ScopedStep step (processor.history, stepName, true);
    if (lane == RepeatLane::pitch)
    {
        int work[pitchSlotCount];
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), work);
        auto& semitones = work[(size_t) repeat.index];
        // One semitone a notch, or the snap set's next pitch.
        semitones = PitchSnap::next (processor.pitchSnap(), semitones, direction);
        processor.setPitch (work, writeChannel());
    }
    else if (lane == RepeatLane::level)
    {
        constexpr float quietest = 0.001f;  // -60 dB: from silence the wheel starts here
        const float db = (e.mods.isShiftDown() ? 0.1f : 1.0f) * (float) direction;
        float work[curvePointCount];
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
        // A silent repeat is lifted to the floor first, as multiplying zero would never raise it.
        // One notch up from silence gives 0.001 * 1.122 = 0.00112; one notch down gives 0.00089,
        // which is under the floor and becomes 0.
        const float level = std::max (quietest, curveValueAt (work, repeat.position));
        const float moved = level * std::pow (10.0f, db / 20.0f);
        // At the top, 0.95 * 1.122 = 1.066 is held at 1.
        setCurvePoint (work, taps, i, moved < quietest ? 0.0f : std::min (1.0f, moved));
        processor.setCurve (work, writeChannel());
    }
    else
    {
        // 5 % of the way from the middle to an end a notch, 1 % with Shift.
        const float notch = (e.mods.isShiftDown() ? 0.01f : 0.05f) * (float) direction;
        float work[pitchSlotCount];
        std::copy (laneValues (editChannel), laneValues (editChannel) + pitchSlotCount, work);
        // The notch is added to the value shown and then converted back, so scrolling up moves the
        // bar up on either side. A tone of 0.98 plus 0.05 stops at 1.
        work[(size_t) repeat.index] = storedLaneValue (lane, shownOf (i) + notch, repeat.outChannel);
        writeLane (work, writeChannel());
    }
    processor.shapesEdited (stepName, before);
    hoverIndex = i;
    refresh();
}

juce::PopupMenu RepeatView::barMenu (int i)
{
    juce::PopupMenu menu;
    if (i < 0 || i >= taps.count)
        return menu;
    // The menu is asynchronous and the view may be deleted while it is open. The pointer then
    // turns null and the actions do nothing.
    const juce::Component::SafePointer<RepeatView> view (this);
    // A copy, because a refresh can rebuild the tap list while the menu is open.
    const auto repeat = taps.taps[(size_t) i];
    const auto shown = lane;
    const juce::String name = laneName();
    // Every action checks that the page it was offered on still shows.
    const auto stillShown = [view, i, shown] { return view != nullptr && i < view->taps.count && view->lane == shown; };
    if (shown == RepeatLane::pitch)
        menu.addSectionHeader (RepeatViewTexts::named (stepOf (i)));
    menu.addItem ("Enter " + name + "...", [view, i, stillShown] {
        if (stillShown())
            view->enterValue (i);
    });
    // Follows the same path as a stroke, for one repeat: keep the stored shapes, change a copy,
    // write it, report the edit and refresh.
    menu.addItem ("Reset this repeat", [view, i, repeat, stillShown, name] {
        if (! stillShown())
            return;
        const auto before = view->processor.storedShapes();
        // Set first, because it selects the drawing that is copied below.
        view->editChannel = view->channelOf (i);
        if (view->lane == RepeatLane::pitch)
        {
            int work[pitchSlotCount];
            std::copy (std::begin (view->pitches[view->editChannel]), std::end (view->pitches[view->editChannel]), work);
            work[(size_t) repeat.index] = 0;
            view->processor.setPitch (work, view->writeChannel());
        }
        else if (view->lane == RepeatLane::level)
        {
            float work[curvePointCount];
            std::copy (std::begin (view->curves[view->editChannel]), std::end (view->curves[view->editChannel]), work);
            const auto plain = makeCurvePreset (CurvePreset::natural);
            // The plain level depends on where the repeat sits in the tail, so it is read from the
            // natural curve at that position. The neighbours keep their levels.
            setCurvePoint (work, view->taps, i, curveValueAt (plain.data(), repeat.position));
            view->processor.setCurve (work, view->writeChannel());
        }
        else
        {
            float work[pitchSlotCount];
            std::copy (view->laneValues (view->editChannel), view->laneValues (view->editChannel) + pitchSlotCount, work);
            work[(size_t) repeat.index] = 0.0f;
            view->writeLane (work, view->writeChannel());
        }
        view->processor.shapesEdited ("reset " + name, before);
        view->refresh();
    });
    menu.addItem ("Reset all " + lanesName(), [view, i] {
        if (view != nullptr)
            view->resetDrawing (i);
    });
    menu.addSeparator();
    // Pitch is left out because applyLaneShape writes only levels, pans and tones.
    if (shown != RepeatLane::pitch)
        for (int k = 0; k < (int) std::size (curvePresetNames); ++k)
            menu.addItem (curvePresetNames[k], [view, k, stillShown] {
                if (stillShown())
                    view->applyLaneShape (k);
            });
    addToolItems (menu, i);
    return menu;
}

// A ready-made shape: on LEVEL the curve itself; on PAN and TONE the same shape read as how far
// along the tail a repeat is, from neutral at the first repeat to a walk to the other side
// (PAN) or the darkest tone (TONE) at the last. Written to both channels, as LEVEL's are.
void RepeatView::applyLaneShape (int shape)
{
    const auto before = processor.storedShapes();
    const auto curve = makeCurvePreset ((CurvePreset) shape);
    const auto name = juce::String (curvePresetNames[shape]);
    if (lane == RepeatLane::level)
    {
        // Channel -1 writes the curve to both channels in one call.
        processor.setCurve (curve.data(), -1);
        processor.shapesEdited (name + " curve", before);
        refresh();
        return;
    }
    // The shape's first and last levels set the scale, so they must differ. From 1.0 down to 0.2,
    // a repeat at level 0.6 is 0.4 / 0.8 = 0.5 along: a pan of 0.5, or a tone of -0.5.
    const float first = curve.front(), last = curve.back();
    float values[2][pitchSlotCount] {};
    int heard[2] = { 0, 0 };  // slots the tail plays on each side
    for (const auto& tap : taps)
    {
        const float along = (first - curveValueAt (curve.data(), tap.position)) / (first - last);
        values[tap.outChannel][tap.index] = lane == RepeatLane::pan ? along : -along;
        // One more than the highest index used, which makes it the number of slots to keep on that
        // side.
        heard[tap.outChannel] = std::max (heard[tap.outChannel], tap.index + 1);
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        // Slots past the tail (a mono bus has no right one) carry on as the left side's end.
        const auto& source = heard[channel] > 0 ? values[channel] : values[0];
        // With four repeats on the left and none on the right, the right copies those four values
        // and repeats the fourth to the end. The minimum of 1 keeps count - 1 a valid index when
        // there are no repeats; both sides are then filled with zeros.
        const int count = std::max (1, heard[channel] > 0 ? heard[channel] : heard[0]);
        std::copy (source, source + count, values[channel]);
        std::fill (values[channel] + count, values[channel] + pitchSlotCount, source[count - 1]);
        writeLane (values[channel], channel);
    }
    processor.shapesEdited (name + " " + laneName(), before);
    refresh();
}

// Back to the plain drawing on this page: the channel of repeat `i`, both while linked.
void RepeatView::resetDrawing (int i)
{
    // An index outside the list, or linked shapes, selects channel 0.
    editChannel = i >= 0 && i < taps.count && ! linked ? taps.taps[(size_t) i].outChannel : 0;
    const auto before = processor.storedShapes();

    if (lane == RepeatLane::pitch)
    {
        const int zeros[pitchSlotCount] {};
        processor.setPitch (zeros, writeChannel());
    }
    else if (lane == RepeatLane::level)
        processor.setCurve (makeCurvePreset (CurvePreset::natural).data(), writeChannel());
    else
    {
        // Zero is the neutral value of both pan and tone, the same one applyLaneShape gives the
        // start of the tail.
        const float neutral[pitchSlotCount] {};
        writeLane (neutral, writeChannel());
    }

    // Reported after the write and against the shapes kept above, so the whole reset is a single
    // edit.
    processor.shapesEdited ("reset " + lanesName(), before);
    refresh();
}
