#pragma once

#include "ShapeSnapshot.h"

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
// gesture from the window and are never recorded, so an undo leaves them alone. Undoing or
// redoing a parameter goes to the host as a gesture of its own; undoing or redoing the drawing
// sends the host its notice that the state changed.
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
    // step switched LINK L/R on) names the parameter it answers and joins that step.
    void recordShapes (const juce::String& name, const ShapeSnapshot& before, const ShapeSnapshot& after,
                       int answersParameter = -1);

    // Every parameter's plain value, in host order: what a whole-sound load starts from.
    std::vector<float> plainValues() const;
    // A whole sound was loaded (a preset): every parameter that moved and the drawing are one step.
    void recordLoad (const juce::String& name, const std::vector<float>& valuesBefore, const ShapeSnapshot& shapesBefore);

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
    // left) join the open step, else the newest one.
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
    std::atomic<bool> clearPending { false };
};
