#pragma once

// The plug-in instances this copy of the LV2 library has made and not yet destroyed.
//
// A user can have two copies of Mirvane's LV2 installed (an old build in ~/.lv2, a newer one
// elsewhere on the LV2 path). A host may then pair the audio part of one copy with the window
// of the other, handing the window an instance whose object layout and JUCE globals belong to
// a different library. The window asks here first and touches only instances made by its own
// library. Each loaded library has its own registry.
namespace LiveInstances
{
void add (const void* instance);
void remove (const void* instance);
bool contains (const void* instance);
} // namespace LiveInstances
