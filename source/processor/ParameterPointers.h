#pragma once

#include "ParameterIds.h"

#include <atomic>

// Cached raw parameter values, so the audio thread never looks a parameter up by ID.
// A switch is on when its value is above 0.5; a choice index is the value truncated.
struct ParameterPointers
{
    std::atomic<float>* mode = nullptr;
    std::atomic<float>* sync = nullptr;
    std::atomic<float>* timing = nullptr;
    std::atomic<float>* linkTime = nullptr;
    std::atomic<float>* linkFeedback = nullptr;
    std::atomic<float>* pingPong = nullptr;
    std::atomic<float>* mix = nullptr;
    std::atomic<float>* color = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* spread = nullptr;
    std::atomic<float>* linkShape = nullptr;
    std::atomic<float>* stackPitch = nullptr;
    std::atomic<float>* duck = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* imager = nullptr;

    std::atomic<float>* eqOn[numEqSections] {};

    struct Band
    {
        std::atomic<float>* on = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* freq = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;
        std::atomic<float>* slope = nullptr;
    };
    Band eqBand[numEqSections][numEqBands] {};

    std::atomic<float>* time[2] {};
    std::atomic<float>* division[2] {};
    std::atomic<float>* repeats[2] {};
};

inline bool isOn (const std::atomic<float>* p) noexcept { return p->load() > 0.5f; }
inline int choiceIndex (const std::atomic<float>* p) noexcept { return (int) p->load(); }
