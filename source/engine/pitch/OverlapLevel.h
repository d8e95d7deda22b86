#pragma once

#include <vector>

// Frames that follow each other in step add up to the input's level where they overlap. Frames
// whose phases have drifted apart (noise, a drum's decay, a dense mix, shifted bin by bin)
// partly cancel there and come out quieter: by about 3 dB when they share nothing. Each frame
// is given the gain that makes it add as much to the output as it would in step: its energy
// plus twice its product with what the frames before it left, measured on the output, against
// the same ratio measured on the input frame passed through unshifted.
struct OverlapLevel
{
    // Per sample of a frame, in its own order (first sample first): the product of both windows
    // with the overlap normalisation, squared (a frame's own energy), and times the sum of the
    // earlier frames' products there (its product with them).
    std::vector<float> selfWeights, priorWeights;
    // The gain that makes up for frames that share nothing: what no frame needs more than.
    float maxGain = 1.0f;

    // From the windows as the frames apply them: `windowProduct[i]` is analysis times synthesis
    // window at sample i with the overlap normalisation, so frames `interval` apart sum to one.
    void prepare (const std::vector<float>& windowProduct, int interval);
};

// One frame's measures: its windowed output's energy and its product with the output already
// there; the same for the frame unshifted; and the share of its power its partials hold.
struct FrameOverlap
{
    double self, prior, inSelf, inPrior;
    float partialShare;
};

// The gain for a frame, between 1 and `maxGain`: frames more in step than the input's are left
// as they are. Partials are placed in step by construction, and a chord's partials beat at
// rates the shift changes, which moves the products without any loss: a frame mostly of
// partials keeps its level, and only the sound between them (noise, a drum, a crowded mix)
// is made up for.
float overlapGain (FrameOverlap frame, float maxGain) noexcept;
