/*
 * Keeps the window's guiding texts as plain C strings, apart from the components that show them.
 * Single texts describe one control or page, while the arrays hold one text per choice and are
 * read by position, so their order is part of their meaning. KnobPanel hands many of them to its
 * controls as tooltips, and forPage turns a page number into its gesture hint. Both turn them into
 * juce::String, which expects plain ASCII from a char pointer, so a symbol outside ASCII has to be
 * spelt out.
 */
#pragma once

#include <juce_core/juce_core.h>

// The words the window guides the user with: the gesture hint of each page and the tooltips.
namespace EditorHints
{
// The drawing pages' hints stand in two lines beside LINK L/R.
inline const char* const levelPage = "Shift: line\nDouble-click: reset";
inline const char* const pitchPage = "Shift: line\nDouble-click: 0";
inline const char* const panPage = "Shift: line\nDouble-click: reset";
inline const char* const tonePage = "Shift: line\nDouble-click: flat";
// One unbroken line, unlike the drawing hints; forPage gives it to both EQ pages.
inline const char* const eqPages = "Double-click: add / remove  -  Drag  -  Shift: fine  -  Wheel: Q  -  Right-click: type, values";

inline const char* const preEqTab = "Pre EQ: shapes what goes into the repeats (the dry is untouched)";
inline const char* const postEqTab = "Post EQ: shapes the repeats";
inline const char* const panTab = "Pan: where each repeat sits, from hard left to hard right (each starts on its own side)";
inline const char* const toneTab = "Tone: each repeat darker (a low-pass) or thinner (a high-pass), or flat";
inline const char* const snap = "What a pitch stroke snaps to: every semitone, or the intervals of a set, counted from the dry pitch";
inline const char* const stack = "Each repeat adds its pitch to the one before (a climbing or falling tail)";
inline const char* const imager = "Imager: with HAAS off, WIDTH above 100 % widens even a mono source, and it still folds to mono cleanly";
inline const char* const drive = "Harmonic saturation on the repeats";
inline const char* const duck = "The dry signal pushes the echoes down while it plays";

inline const char* const sync = "Delay times in note values, at the host's tempo, or at the tempo under the readouts without one";
inline const char* const tempo = "The tempo SYNC plays at: the host's while it sends one (HOST), else this one (OWN): drag, wheel or Alt+click to type";
inline const char* const tap = "Tap the beat: the mean of the last taps sets the tempo (a pause of 2 s starts over)";
inline const char* const linkDelay = "The right delay follows the left";
inline const char* const linkRepeats = "The right repeat count follows the left";
inline const char* const linkShape = "The right channel plays the left channel's drawing";
inline const char* const pingPong = "Repeats alternate between left and right";
inline const char* const delay = "Time to each repeat (a note value while SYNC is on)";
// The limits 1 and 64 are written again as the legends of the repeats knobs in KnobPanel, so a
// change of range has to reach both places.
inline const char* const repeats = "How many repeats the tail has, 1 to 64";
inline const char* const color = "Blends each repeat toward another character: Tape's, or in Tape mode the clean sound";
inline const char* const width = "Stereo width of the repeats, mono to extra wide";
inline const char* const mix = "Dry against repeats";
inline const char* const eqOn = "Switches this equaliser in or out";
inline const char* const modes[] = { "Tape: repeats that darken with every pass, with wow and flutter",
                                     "Analog: repeats that darken and thin with every pass",
                                     "Digital: clean repeats, every one like the first" };
// The order must follow the STRAIGHT, DOTTED, TRIPLET captions of timingButtons. A quarter note at
// 120 BPM, for example, lasts 500 ms straight, 750 ms dotted and about 333 ms as a triplet.
inline const char* const timings[] = { "Straight note values", "Dotted note values (x 1.5)", "Triplet note values (x 2/3)" };
// Same order as the OFF, 10, 20 captions of spreadButtons; reordering one side alone would put a
// text on the wrong button.
inline const char* const spreads[] = { "HAAS off: both sides' repeats at the same time",
                                       "HAAS 10 ms: one side's repeats 10 ms after the other's, a wider image",
                                       "HAAS 20 ms: one side's repeats 20 ms after the other's, wider still" };
inline const char* const curvePresets[] = { "Natural: an even fade to silence", "Linear: a straight fall in level",
                                            "Curve Down: falls fast, then lingers", "Curve Up: holds, then falls away" };
inline const char* const modRate = "How fast the repeats swing: in Hz, or with SYNC on once a note value at the tempo in use";
inline const char* const modDepth = "How far the repeats' pitch swings, in cents (0: still, as without modulation)";
// The one mod parameter to which KnobPanel's knobUnit adds a percent sign; the others bring a unit
// in their own text.
inline const char* const modDrift = "0: every repeat swings alike; toward 100 each later repeat adds a swing of its own, as a tape's wow builds along a tail";
inline const char* const modPhase = "How far the right side's swing trails the left's, 0 to 180 degrees";
inline const char* const modShapes[] = { "Sine: a smooth, even swing", "Triangle: a steady glide up and down",
                                         "Random: a smooth wander, never the same twice" };
inline const char* const title = "Window size";
inline const char* const resizeCorner = "Drag to size the window, 75 to 200 %";

// Pages 0 LEVEL, 1 PITCH, 2 PRE EQ, 3 POST EQ, 4 PAN, 5 TONE.
inline juce::String forPage (int page)
{
    // Pages 2 and 3 are not tested but fall through to eqPages, as would a number outside 0 to 5.
    // A new page with a hint of its own needs a test before that last branch.
    return page == 0 ? levelPage : page == 1 ? pitchPage : page == 4 ? panPage : page == 5 ? tonePage : eqPages;
}
} // namespace EditorHints
