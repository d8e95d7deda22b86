#pragma once

// Lets the dry signal push the repeats down while it plays, so they bloom in the gaps:
// up to 36 dB of reduction for a full-scale dry signal at full amount, nothing below -36 dBFS.
class Ducker
{
public:
    void prepare (double sampleRate);
    void process (const float* const* dry, float* const* wet, int numChannels, int numSamples, float amount) noexcept;

    float reductionDb() const { return reduction; }

private:
    float envelope = 0.0f;
    float reduction = 0.0f;
    float attack = 1.0f;
    float release = 1.0f;
    float recovery = 1.0f;
};
