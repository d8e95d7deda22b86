#pragma once

#include "RepeatLane.h"
#include "engine/RepeatTap.h"

// The edits a stroke makes on one channel's drawing, as pure functions of the drawing and the
// repeats it is laid across. Curves have 128 points and are read with curveValueAt; pitch steps
// are indexed by a repeat's place in its chain.

// A straight segment between two places on a curve (0..1), with both ends pinned so that
// reading the curve at either place gives exactly that end's value.
void drawCurveLine (float* curve, double tA, float vA, double tB, float vB);

// Sets repeat i of the list to level v while its neighbours in the chain keep theirs: the
// curve becomes straight from each neighbour to repeat i. A lone repeat sets the whole curve.
void setCurvePoint (float* curve, const TapList& taps, int i, float v);

// Sets the pitch steps of the repeats from repeat a (value av) to repeat i (value v) along a
// straight line, rounded to whole semitones (halves to even) and then to the nearest pitch of
// the snap set (PitchSnap). Only repeats of i's chain drawn on `editChannel` are touched.
void drawPitchLine (int* steps, const TapList& taps, int editChannel, bool linked, int a, float av, int i, float v,
                    int snapSet = 0);

// Sets the pans or tones of the repeats from repeat a (shown value av) to repeat i (value v)
// along a straight line of the values shown (see RepeatLane.h), each stored for its repeat's
// side. Only repeats of i's chain drawn on `editChannel` are touched.
void drawLaneLine (float* values, const TapList& taps, int editChannel, bool linked, int a, float av, int i, float v,
                   RepeatLane lane);
