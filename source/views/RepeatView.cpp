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
template <typename T, size_t N>
bool sameValues (const T (&cached)[N], const std::array<T, N>& fresh)
{
    return std::equal (std::begin (cached), std::end (cached), fresh.begin());
}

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
    endStroke();
}

void RepeatView::endStroke()
{
    if (! strokeOpen)
        return;
    strokeOpen = false;
    processor.shapesEdited (strokePitch ? "pitch stroke" : "level stroke", strokeStart);
}

RepeatGeometry RepeatView::geometry() const
{
    return { (float) getWidth(), (float) getHeight(), timing, taps, spanMs };
}

int RepeatView::stepOf (int i) const
{
    const auto& tap = taps.taps[(size_t) i];
    return pitches[shapeChannel (tap, linked)][tap.index];
}

void RepeatView::refresh()
{
    const auto fresh = processor.computeTiming();
    const bool nowLinked = isOn (processor.params.linkShape);
    const bool nowStacked = isOn (processor.params.stackPitch);
    const auto shapes = readLinkedShapes (processor.levelCurves, processor.pitchSteps, processor.panLanes, processor.toneLanes, nowLinked);

    const bool unchanged = taps.count > 0 && nowLinked == linked && nowStacked == stacked && sameTiming (fresh, timing)
                        && sameValues (curves[0], shapes.curve[0]) && sameValues (curves[1], shapes.curve[1])
                        && sameValues (pitches[0], shapes.pitch[0]) && sameValues (pitches[1], shapes.pitch[1]);
    if (unchanged)
        return;

    timing = fresh;
    linked = nowLinked;
    stacked = nowStacked;
    for (int c = 0; c < 2; ++c)
    {
        std::copy (shapes.curve[c].begin(), shapes.curve[c].end(), curves[c]);
        std::copy (shapes.pitch[c].begin(), shapes.pitch[c].end(), pitches[c]);
    }
    taps = timing.buildTaps (curves[0], curves[1], pitches[0], pitches[1], stacked);
    spanMs = timing.displaySpanMs();
    // The readout names the repeat under the mouse now, not the one it was over before the change
    // (a preset loaded from the menu moves every repeat).
    if (! dragging)
        hoverIndex = isMouseOver() ? geometry().nearestTap ((float) getMouseXYRelative().x) : -1;
    repaint();
}

void RepeatView::setPitchMode (bool pitch)
{
    if (pitch == pitchMode)
        return;
    pitchMode = pitch;
    dragging = false;
    endStroke();
    repaint();
}

void RepeatView::mouseMove (const juce::MouseEvent& e)
{
    const int i = geometry().nearestTap (e.position.x);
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
    endStroke();
}

void RepeatView::mouseDown (const juce::MouseEvent& e)
{
    const auto geo = geometry();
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
    strokePitch = pitchMode;
    strokeStart = processor.storedShapes();
    lineDrag = e.mods.isShiftDown();
    editChannel = channelOf (i);
    const float v = pitchMode ? (float) geo.pitchFromY (e.position.y) : geo.levelFromY (e.position.y);

    // Shift-click continues a line from the last point drawn in this mode, channel and chain.
    const bool joined = lineDrag && lastIndex >= 0 && lastIndex < taps.count && lastPitchMode == pitchMode
                     && channelOf (lastIndex) == editChannel
                     && taps.taps[(size_t) lastIndex].rightChain == taps.taps[(size_t) i].rightChain;
    anchorIndex = joined ? lastIndex : i;
    anchorValue = joined ? lastValue : v;
    hoverIndex = i;

    if (pitchMode)
    {
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), pitchSnapshot);
        int work[pitchSlotCount];
        std::copy (std::begin (pitchSnapshot), std::end (pitchSnapshot), work);
        drawPitchLine (work, taps, editChannel, linked, anchorIndex, anchorValue, i, v, processor.pitchSnap());
        processor.setPitch (work, writeChannel());
    }
    else
    {
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), levelSnapshot);
        float work[curvePointCount];
        std::copy (std::begin (levelSnapshot), std::end (levelSnapshot), work);
        setCurvePoint (work, taps, i, v);
        if (joined)
            drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
        processor.setCurve (work, writeChannel());
    }

    refresh();
    lastValue = v;
    lastPitchMode = pitchMode;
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
    const int i = geo.nearestTapOnChannel (e.position.x, editChannel, linked);
    if (! dragging || i < 0)
        return;

    hoverIndex = i;
    const float v = pitchMode ? (float) geo.pitchFromY (e.position.y) : geo.levelFromY (e.position.y);
    if (! anchorUsable())
    {
        anchorIndex = i;
        anchorValue = v;
    }

    if (pitchMode)
        drawPitchStroke (i, v, lineDrag ? pitchSnapshot : pitches[editChannel]);
    else
        dragLevel (i, v);
}

void RepeatView::drawPitchStroke (int i, float v, const int* base)
{
    int work[pitchSlotCount];
    std::copy (base, base + pitchSlotCount, work);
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
        drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
        processor.setCurve (work, writeChannel());
        refresh();
        return;
    }

    // The line from the previous point fills the repeats a fast mouse skipped.
    std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
    setCurvePoint (work, taps, i, v);
    if (i != anchorIndex)
        drawCurveLine (work, positionOf (anchorIndex), anchorValue, positionOf (i), v);
    processor.setCurve (work, writeChannel());
    refresh();
    anchorValue = v;
    anchorIndex = i;
}

void RepeatView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        resetDrawing (geometry().nearestTap (e.position.x));
}

void RepeatView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const int i = geometry().nearestTap (e.position.x);
    if (delta == 0.0f || i < 0 || dragging)
        return;
    const int direction = (delta > 0.0f) != wheel.isReversed ? 1 : -1;
    const auto repeat = taps.taps[(size_t) i];
    editChannel = channelOf (i);
    const auto before = processor.storedShapes();
    const EditHistory::ScopedStep step (processor.history, pitchMode ? "pitch wheel" : "level wheel", true);
    if (pitchMode)
    {
        int work[pitchSlotCount];
        std::copy (std::begin (pitches[editChannel]), std::end (pitches[editChannel]), work);
        auto& semitones = work[(size_t) repeat.index];
        // One semitone a notch, or the snap set's next pitch.
        semitones = PitchSnap::next (processor.pitchSnap(), semitones, direction);
        processor.setPitch (work, writeChannel());
    }
    else
    {
        constexpr float quietest = 0.001f;  // -60 dB: from silence the wheel starts here
        const float db = (e.mods.isShiftDown() ? 0.1f : 1.0f) * (float) direction;
        float work[curvePointCount];
        std::copy (std::begin (curves[editChannel]), std::end (curves[editChannel]), work);
        const float level = std::max (quietest, curveValueAt (work, repeat.position));
        const float moved = level * std::pow (10.0f, db / 20.0f);
        setCurvePoint (work, taps, i, moved < quietest ? 0.0f : std::min (1.0f, moved));
        processor.setCurve (work, writeChannel());
    }
    processor.shapesEdited (pitchMode ? "pitch wheel" : "level wheel", before);
    hoverIndex = i;
    refresh();
}

juce::PopupMenu RepeatView::barMenu (int i)
{
    juce::PopupMenu menu;
    if (i < 0 || i >= taps.count)
        return menu;
    const juce::Component::SafePointer<RepeatView> view (this);
    const auto repeat = taps.taps[(size_t) i];
    const bool pitch = pitchMode;
    if (pitch)
        menu.addSectionHeader (RepeatViewTexts::named (stepOf (i)));
    menu.addItem (pitch ? "Enter pitch..." : "Enter level...", [view, i, pitch] {
        if (view != nullptr && i < view->taps.count && view->pitchMode == pitch)
            view->enterValue (i);
    });
    menu.addItem ("Reset this repeat", [view, i, repeat, pitch] {
        if (view == nullptr || i >= view->taps.count || view->pitchMode != pitch)
            return;
        const auto before = view->processor.storedShapes();
        view->editChannel = view->channelOf (i);
        if (pitch)
        {
            int work[pitchSlotCount];
            std::copy (std::begin (view->pitches[view->editChannel]), std::end (view->pitches[view->editChannel]), work);
            work[(size_t) repeat.index] = 0;
            view->processor.setPitch (work, view->writeChannel());
        }
        else
        {
            float work[curvePointCount];
            std::copy (std::begin (view->curves[view->editChannel]), std::end (view->curves[view->editChannel]), work);
            const auto plain = makeCurvePreset (CurvePreset::natural);
            setCurvePoint (work, view->taps, i, curveValueAt (plain.data(), repeat.position));
            view->processor.setCurve (work, view->writeChannel());
        }
        view->processor.shapesEdited (pitch ? "reset pitch" : "reset level", before);
        view->refresh();
    });
    menu.addItem (pitch ? "Reset all pitches" : "Reset all levels", [view, i] {
        if (view != nullptr)
            view->resetDrawing (i);
    });
    if (! pitch)
    {
        menu.addSeparator();
        for (int k = 0; k < (int) std::size (curvePresetNames); ++k)
            menu.addItem (curvePresetNames[k], [view, k] {
                if (view == nullptr)
                    return;
                const auto before = view->processor.storedShapes();
                view->processor.setCurve (makeCurvePreset ((CurvePreset) k).data(), -1);
                view->processor.shapesEdited (juce::String (curvePresetNames[k]) + " curve", before);
                view->refresh();
            });
    }
    addToolItems (menu, i);
    return menu;
}

// Back to the plain drawing on this page: the channel of repeat `i`, both while linked.
void RepeatView::resetDrawing (int i)
{
    editChannel = i >= 0 && i < taps.count && ! linked ? taps.taps[(size_t) i].outChannel : 0;
    const auto before = processor.storedShapes();

    if (pitchMode)
    {
        const int zeros[pitchSlotCount] {};
        processor.setPitch (zeros, writeChannel());
    }
    else
        processor.setCurve (makeCurvePreset (CurvePreset::natural).data(), writeChannel());

    processor.shapesEdited (pitchMode ? "reset pitches" : "reset levels", before);
    refresh();
}
