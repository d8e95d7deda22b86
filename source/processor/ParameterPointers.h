#pragma once

#include "ParameterIds.h"

#include <atomic>
#include <cmath>

// One parameter's raw value as the audio thread and the views read it. A value that is not
// finite reads as the parameter's default: a host may send NaN or infinity through the
// parameter's own setter, and no value a host sends may make the sound NaN.
class RawParameter
{
public:
    RawParameter() = default;
    RawParameter (std::atomic<float>* rawValue, float defaultValue) : value (rawValue), fallback (defaultValue) {}

    float load() const noexcept
    {
        const float v = value->load();
        return std::isfinite (v) ? v : fallback;
    }
    // Reads as the pointer it stands for did: `params.mix->load()`.
    const RawParameter* operator->() const noexcept { return this; }
    const std::atomic<float>* source() const noexcept { return value; }

private:
    std::atomic<float>* value = nullptr;
    float fallback = 0.0f;
};

// Cached raw parameter values, so the audio thread never looks a parameter up by ID.
// A switch is on when its value is above 0.5; a choice index is the value truncated.
struct ParameterPointers
{
    RawParameter mode;
    RawParameter sync;
    RawParameter timing;
    RawParameter linkTime;
    RawParameter linkFeedback;
    RawParameter pingPong;
    RawParameter mix;
    RawParameter color;
    RawParameter width;
    RawParameter spread;
    RawParameter linkShape;
    RawParameter stackPitch;
    RawParameter duck;
    RawParameter drive;
    RawParameter imager;
    RawParameter tempo;
    RawParameter modRate;
    RawParameter modDivision;
    RawParameter modDepth;
    RawParameter modShape;
    RawParameter modPhase;
    RawParameter modDrift;

    RawParameter eqOn[numEqSections] {};

    struct Band
    {
        RawParameter on;
        RawParameter type;
        RawParameter freq;
        RawParameter gain;
        RawParameter q;
        RawParameter slope;
    };
    Band eqBand[numEqSections][numEqBands] {};

    RawParameter time[2] {};
    RawParameter division[2] {};
    RawParameter repeats[2] {};
};

inline bool isOn (const RawParameter& p) noexcept { return p.load() > 0.5f; }
inline int choiceIndex (const RawParameter& p) noexcept { return (int) p.load(); }
