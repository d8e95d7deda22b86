#include "CurvePreset.h"

#include <cmath>

namespace
{
// A fall of 7 dB over the first fifth of the tail, then a straight line in decibels to -60 dB.
double naturalPoint (double x)
{
    const double decibels = x <= 0.2 ? -35.0 * x : -7.0 - (x - 0.2) * 53.0 / 0.8;
    return std::pow (10.0, decibels / 20.0);
}

double presetPoint (CurvePreset type, double x)
{
    switch (type)
    {
        case CurvePreset::natural:   return naturalPoint (x);
        case CurvePreset::linear:    return 1.0 - 0.95 * x;
        case CurvePreset::curveDown: return 0.97 * std::pow (1.0 - x, 3.0) + 0.03;
        case CurvePreset::curveUp:   return 1.0 - 0.97 * std::pow (x, 3.0);
    }
    return 1.0;
}
} // namespace

LevelCurve makeCurvePreset (CurvePreset type)
{
    LevelCurve curve {};
    for (int i = 0; i < curvePointCount; ++i)
        curve[(std::size_t) i] = (float) presetPoint (type, i / (double) (curvePointCount - 1));
    return curve;
}
