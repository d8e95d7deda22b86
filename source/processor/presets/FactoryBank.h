#pragma once

#include "Preset.h"

#include <vector>

// The presets Mirvane ships with, built into the binary and read-only: a tour of what a drawn
// tail can do, in six categories. Every parameter a preset does not name takes its default.
const std::vector<Preset>& factoryPresets();
