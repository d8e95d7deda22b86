#pragma once

#include "ShapeSnapshot.h"
#include "presets/SoundSlots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

class MirvaneProcessor;

// One undoable step: what one action in the window changed, before and after.
struct EditStep
{
    struct ParameterChange
    {
        int index;
        float before, after;  // plain values, as the saved state holds them
    };

    juce::String name;
    std::vector<ParameterChange> parameters;
    std::optional<ShapeSnapshot> shapesBefore, shapesAfter;
    std::optional<SoundSelection> selectionBefore, selectionAfter;  // a load, a switch or a copy
    double endedMs = 0.0;

    bool changesAnything() const;
    size_t bytes() const;
};

// The undo history of one plug-in instance: the edits made in its window, kept while the window
// closes and opens again, cleared when the host loads a state (a project).
//
// Parameter edits are recorded from the host gestures the window makes: the value at a
// gesture's begin and at its end. A gesture outside any named step (a knob drag, a button
// click) is a step of its own, named after its parameter. Changes the host makes carry no
// gesture from the window and are never recorded, and an undo or redo sets a parameter only
// while it still has the value the step left: what the host set since stands. Undoing or
// redoing a parameter goes to the host as a gesture of its own; undoing or redoing the drawing,
// the slots or the preset sends the host its notice that the state changed.
//
// Message thread only; the audio thread never touches it.
class EditHistory : private juce::AudioProcessorListener
{
public:
    static constexpr size_t maxSteps = 200;
    static constexpr size_t maxBytes = 4 * 1024 * 1024;
    static constexpr double coalesceMs = 500.0;

    explicit EditHistory (MirvaneProcessor& p);
    ~EditHistory() override;

    // A named step around one action of the window; the gestures and drawing inside it are one
    // step. With `coalesce`, a step of the same name that ended less than 500 ms ago and is
    // still the newest takes this one in (a burst of wheel events). Steps may nest: the
    // outermost names the step.
    void beginStep (const juce::String& name, bool coalesce = false);
    void endStep();

    // The drawing changed from `before` to `after`: part of the open step, else a step of its
    // own. A change the window makes in answer to the newest step (the drawing copied when that
    // step switched LINK L/R on) names the parameter it answers and joins that step while it is
    // still open to follow-ups (see `closeFollowUps`).
    void recordShapes (const juce::String& name, const ShapeSnapshot& before, const ShapeSnapshot& after,
                       int answersParameter = -1);

    // Every parameter's plain value, in host order: what a whole-sound load starts from.
    std::vector<float> plainValues() const;

    // The whole sound: parameters, drawing, slots and preset.
    struct WholeSound
    {
        std::vector<float> values;
        ShapeSnapshot shapes;
        SoundSelection selection;
    };
    WholeSound wholeSound() const;
    // A preset load, an A/B switch or a copy: every parameter that moved, the drawing, the slots
    // and the preset are one step.
    void recordWholeChange (const juce::String& name, const WholeSound& before);

    // The window calls this once its tick has made the follow-ups of the newest step (the right
    // channel following the left): later ones answer something else, such as the host.
    void closeFollowUps() { followUpsOpen = false; }

    bool canUndo() const;
    bool canRedo() const;
    juce::String undoName() const;
    juce::String redoName() const;
    void undo();
    void redo();

    // Forgets every step. Any thread: the host may load its state from its own.
    void clearSoon() { clearPending = true; }
    size_t size() const;
    size_t bytes() const;

    // While it lives, the window's own parameter changes (the right channel following the
    // left) join the open step, else the newest one while it is open to follow-ups, else no step.
    class Consequence
    {
    public:
        explicit Consequence (EditHistory& h) : history (h) { ++history.consequenceDepth; }
        ~Consequence() { --history.consequenceDepth; }
        Consequence (const Consequence&) = delete;
        Consequence& operator= (const Consequence&) = delete;

    private:
        EditHistory& history;
    };

    // While it lives, gestures are the processor's own (a load wrapping what it changes) and
    // are not recorded.
    class Unrecorded
    {
    public:
        explicit Unrecorded (EditHistory& h) : history (h), was (h.applying) { history.applying = true; }
        ~Unrecorded() { history.applying = was; }
        Unrecorded (const Unrecorded&) = delete;
        Unrecorded& operator= (const Unrecorded&) = delete;

    private:
        EditHistory& history;
        bool was;
    };

    class ScopedStep
    {
    public:
        ScopedStep (EditHistory& h, const juce::String& name, bool coalesce = false) : history (h) { history.beginStep (name, coalesce); }
        ~ScopedStep() { history.endStep(); }
        ScopedStep (const ScopedStep&) = delete;
        ScopedStep& operator= (const ScopedStep&) = delete;

    private:
        EditHistory& history;
    };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    bool fromWindow() const;
    void applyPendingClear();
    float plainValue (int index) const;
    void setPlainValue (int index, float plain);
    void apply (const EditStep& step, bool forward);
    void applyParameters (const EditStep& step, bool forward);
    void openStep (const juce::String& name, bool coalesce);
    void closeStep();
    void push (EditStep step);
    static void addChange (EditStep& step, int index, float before, float after);

    MirvaneProcessor& processor;
    std::deque<EditStep> steps;
    size_t applied = 0;  // steps [0, applied) are done; the rest can be redone
    std::optional<EditStep> open;
    int explicitDepth = 0;
    std::vector<std::pair<int, float>> openGestures;  // parameter index, plain value at begin
    int consequenceDepth = 0;
    bool applying = false;
    bool followUpsOpen = false;  // the newest step was the window's, and its follow-ups are still to come
    std::atomic<bool> clearPending { false };
};
