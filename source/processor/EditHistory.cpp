/*
 * Records what the user changes as undo steps and plays them back in either direction. Parameter
 * gestures arrive through the listener callbacks, drawings through recordShapes and whole-sound
 * changes through recordWholeChange. A step being built lives in `open` and joins the list when
 * its last gesture and its outermost beginStep have ended. The first `applied` entries of the list
 * are in effect and those after them can be redone, so code that adds or removes entries must keep
 * that count in line.
 */
#include "EditHistory.h"

#include "MirvaneProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

bool EditStep::changesAnything() const
{
    // A gesture that ends where it began leaves before equal to after and counts for nothing. A
    // recorded selection always counts.
    const bool parameterMoved = std::any_of (parameters.begin(), parameters.end(),
                                             [] (const ParameterChange& c) { return c.before != c.after; });
    return parameterMoved || (shapesBefore.has_value() && *shapesBefore != *shapesAfter) || selectionBefore.has_value();
}

// Both drawings live inside the step itself; a slot's sound shared with the step before counts
// once per step that holds it, which overstates rather than understates.
size_t EditStep::bytes() const
{
    size_t total = sizeof (EditStep) + (size_t) name.getNumBytesAsUTF8() + parameters.capacity() * sizeof (ParameterChange);
    if (selectionBefore.has_value())
    {
        total += selectionBefore->heapBytes() + selectionAfter->choice.heapBytes();
        if (selectionAfter->slots.other != selectionBefore->slots.other)
            total += selectionAfter->heapBytes() - selectionAfter->choice.heapBytes();
    }
    return total;
}

EditHistory::EditHistory (MirvaneProcessor& p) : processor (p)
{
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    processor.removeListener (this);
}

// Gestures from any other thread are not the window's.
bool EditHistory::fromWindow() const
{
    return ! applying && juce::MessageManager::existsAndIsCurrentThread();
}

void EditHistory::applyPendingClear()
{
    // A requested clear is carried out here, on the next recording, undo or redo. Until then
    // canUndo, canRedo and size already answer as if the list were empty.
    if (clearPending.exchange (false))
    {
        steps.clear();
        applied = 0;
    }
}

// Calls may nest, and the outermost pair sets the step's extent. If a gesture already has a step
// open, that step is used and keeps its own name.
void EditHistory::beginStep (const juce::String& name, bool coalesce)
{
    applyPendingClear();
    if (explicitDepth++ == 0 && ! open.has_value())
        openStep (name, coalesce);
}

void EditHistory::endStep()
{
    jassert (explicitDepth > 0);
    // A gesture still held keeps the step open; the end of the last one closes it instead.
    if (--explicitDepth == 0 && openGestures.empty())
        closeStep();
}

// With `coalesce`, a step of the same name that ended less than coalesceMs ago, with nothing
// undone since, is taken off the list and reopened. It keeps its first before values, so a burst
// from 4 to 5 and back to 4 closes as no change and disappears.
void EditHistory::openStep (const juce::String& name, bool coalesce)
{
    const bool sameBurst = coalesce && applied == steps.size() && ! steps.empty() && steps.back().name == name
                        && nowMs() - steps.back().endedMs < coalesceMs;
    if (sameBurst)
    {
        open = std::move (steps.back());
        steps.pop_back();
        --applied;
        return;
    }
    open = EditStep {};
    open->name = name;
}

void EditHistory::closeStep()
{
    if (! open.has_value())
        return;
    auto step = std::move (*open);
    open.reset();
    if (step.changesAnything())
        push (std::move (step));
}

// A new step drops the redo branch; the oldest steps go first when the history is full.
void EditHistory::push (EditStep step)
{
    // With five steps of which three are applied, the last two are erased, the new one becomes the
    // fourth, and `applied` is 4.
    step.endedMs = nowMs();
    steps.erase (steps.begin() + (std::ptrdiff_t) applied, steps.end());
    steps.push_back (std::move (step));
    applied = steps.size();
    // Until the next undo or redo, late consequences of this step may still be added to it.
    followUpsOpen = true;
    // The newest step is kept even when it alone exceeds maxBytes.
    while (steps.size() > maxSteps || (steps.size() > 1 && bytes() > maxBytes))
    {
        steps.pop_front();
        --applied;
    }
}

// Keeps one entry per parameter, with its first before and its latest after: 0.2 to 0.5 followed
// by 0.5 to 0.7 becomes 0.2 to 0.7.
void EditHistory::addChange (EditStep& step, int index, float before, float after)
{
    for (auto& change : step.parameters)
        if (change.index == index)
        {
            change.after = after;
            return;
        }
    step.parameters.push_back ({ index, before, after });
}

// A drawing change goes into the open step if there is one. Otherwise it joins the newest applied
// step when that step moved `answersParameter`, so that one undo takes back both; failing that it
// becomes a step of its own. A negative `answersParameter` means that no parameter caused it.
void EditHistory::recordShapes (const juce::String& name, const ShapeSnapshot& before, const ShapeSnapshot& after,
                                int answersParameter)
{
    applyPendingClear();
    if (before == after)
        return;

    EditStep* into = open.has_value() ? &*open : nullptr;
    if (into == nullptr && answersParameter >= 0 && followUpsOpen && applied > 0)
    {
        auto& newest = steps[applied - 1];
        const bool answers = std::any_of (newest.parameters.begin(), newest.parameters.end(),
                                          [answersParameter] (const EditStep::ParameterChange& c) { return c.index == answersParameter; });
        if (answers)
            into = &newest;
    }

    if (into != nullptr)
    {
        // Only the first drawing is kept as before, so several changes in one step undo to the
        // state ahead of them all.
        if (! into->shapesBefore.has_value())
            into->shapesBefore = before;
        into->shapesAfter = after;
        return;
    }

    EditStep step;
    step.name = name;
    step.shapesBefore = before;
    step.shapesAfter = after;
    push (std::move (step));
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (! fromWindow())
        return;
    applyPendingClear();
    const bool alreadyOpen = std::any_of (openGestures.begin(), openGestures.end(), [index] (const auto& g) { return g.first == index; });
    if (alreadyOpen)
        return;
    // A gesture made as a consequence opens no step; its end adds the change to the newest applied
    // one.
    if (! open.has_value() && consequenceDepth == 0)
        openStep (processor.getParameters()[index]->getName (64), false);
    openGestures.push_back ({ index, plainValue (index) });
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! fromWindow())
        return;
    const auto gesture = std::find_if (openGestures.begin(), openGestures.end(), [index] (const auto& g) { return g.first == index; });
    // An end whose beginning was not recorded has no before value to undo to.
    if (gesture == openGestures.end())
        return;
    const float before = gesture->second;
    openGestures.erase (gesture);

    if (open.has_value())
        addChange (*open, index, before, plainValue (index));
    else if (consequenceDepth > 0 && followUpsOpen && applied > 0)
        addChange (steps[applied - 1], index, before, plainValue (index));

    if (explicitDepth == 0 && openGestures.empty())
        closeStep();
}

std::vector<float> EditHistory::plainValues() const
{
    std::vector<float> values;
    const int count = processor.getParameters().size();
    values.reserve ((size_t) count);
    // A parameter without an ID gets 0 to keep the indices aligned with the processor's list.
    // Being 0 in both snapshots, it never shows up as a change.
    for (int i = 0; i < count; ++i)
        values.push_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[i]) != nullptr ? plainValue (i) : 0.0f);
    return values;
}

EditHistory::WholeSound EditHistory::wholeSound() const
{
    return { plainValues(), processor.storedShapes(), processor.selection() };
}

// `before` has to come from wholeSound, taken ahead of the change; the after side is read here.
// Because the selection is recorded too, the step is pushed even if no value differs.
void EditHistory::recordWholeChange (const juce::String& name, const WholeSound& before)
{
    applyPendingClear();
    const auto after = wholeSound();
    EditStep step;
    step.name = name;
    for (size_t i = 0; i < after.values.size() && i < before.values.size(); ++i)
        if (after.values[i] != before.values[i])
            step.parameters.push_back ({ (int) i, before.values[i], after.values[i] });
    step.shapesBefore = before.shapes;
    step.shapesAfter = after.shapes;
    step.selectionBefore = before.selection;
    step.selectionAfter = after.selection;
    push (std::move (step));
}

bool EditHistory::canUndo() const
{
    // Nothing can be undone or redone while a step is still being built.
    return (clearPending ? 0 : applied) > 0 && ! open.has_value();
}

bool EditHistory::canRedo() const
{
    return ! clearPending && applied < steps.size() && ! open.has_value();
}

juce::String EditHistory::undoName() const
{
    return canUndo() ? steps[applied - 1].name : juce::String();
}

juce::String EditHistory::redoName() const
{
    return canRedo() ? steps[applied].name : juce::String();
}

void EditHistory::undo()
{
    applyPendingClear();
    if (! canUndo())
        return;
    // With three steps applied, the count drops to 2 and the step at index 2 is played backwards;
    // redo plays that same entry forwards and then counts it again.
    --applied;
    // A late consequence must not be written into a step that was recorded before the one just
    // undone.
    followUpsOpen = false;
    apply (steps[applied], false);
}

void EditHistory::redo()
{
    applyPendingClear();
    if (! canRedo())
        return;
    followUpsOpen = false;
    apply (steps[applied], true);
    ++applied;
}

// Parameters go back through the host, each as a gesture of its own, so its automation sees
// them; the drawing, the slots and the preset go back whole, and the host hears that the state
// changed.
void EditHistory::apply (const EditStep& step, bool forward)
{
    // While this is set, fromWindow answers false, so the gestures made below are not recorded as
    // new steps.
    const juce::ScopedValueSetter<bool> ignoreOwnGestures (applying, true);
    applyParameters (step, forward);

    if (step.shapesBefore.has_value())
    {
        const auto& shapes = forward ? *step.shapesAfter : *step.shapesBefore;
        for (int c = 0; c < 2; ++c)
        {
            processor.setCurve (shapes.curve[c].data(), c);
            processor.setPitch (shapes.pitch[c].data(), c);
            processor.setPan (shapes.pan[c].data(), c);
            processor.setTone (shapes.tone[c].data(), c);
        }
    }
    if (step.selectionBefore.has_value())
        processor.restoreSelection (forward ? *step.selectionAfter : *step.selectionBefore);
    if (step.shapesBefore.has_value() || step.selectionBefore.has_value())
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

// A parameter the host has moved since the step keeps the host's value.
void EditHistory::applyParameters (const EditStep& step, bool forward)
{
    const auto& params = processor.getParameters();
    const auto count = step.parameters.size();
    for (size_t n = 0; n < count; ++n)
    {
        // Undo walks the changes from last to first, the reverse of redo.
        const auto& change = step.parameters[forward ? n : count - 1 - n];
        const float left = forward ? change.before : change.after;
        // If a step went from 0.3 to 0.6 and the host has since moved the value to 0.8, undo
        // leaves it at 0.8. The comparison is exact, which is why setPlainValue tries to restore
        // the very same float.
        if (plainValue (change.index) != left)
            continue;
        params[change.index]->beginChangeGesture();
        setPlainValue (change.index, forward ? change.after : change.before);
        params[change.index]->endChangeGesture();
    }
}

// The plain value the saved state holds for a parameter.
float EditHistory::plainValue (int index) const
{
    const auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
    jassert (param != nullptr);
    return processor.apvts.getRawParameterValue (param->paramID)->load();
}

// Sets a parameter to exactly the plain value it had: the normalised value is nudged by a few
// steps of float precision where the range's mapping does not come back to it.
void EditHistory::setPlainValue (int index, float plain)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    jassert (param != nullptr);
    float normalised = param->convertTo0to1 (plain);
    // Steps to the neighbouring float, up when the mapped value is too low and down otherwise. The
    // 2 and -1 only give the direction, as the result is clamped to 0 to 1. After 16 tries the
    // value reached is used as it is.
    for (int nudge = 0; nudge < 16 && param->convertFrom0to1 (normalised) != plain; ++nudge)
        normalised = juce::jlimit (0.0f, 1.0f, std::nextafter (normalised, param->convertFrom0to1 (normalised) < plain ? 2.0f : -1.0f));
    param->setValueNotifyingHost (normalised);
}

size_t EditHistory::size() const
{
    return clearPending ? 0 : steps.size();
}

// Adds up the listed steps afresh on each call; a step still open is not included.
size_t EditHistory::bytes() const
{
    size_t total = 0;
    for (const auto& step : steps)
        total += step.bytes();
    return total;
}
