# Faults of JUCE 7.0.5's plug-in wrappers, mended in copies written at configure time. Each
# mend names the exact text it replaces: when JUCE changes that text, configuring stops here
# rather than building an unmended wrapper.
set(MIRVANE_WRAPPER_FIX_DIR ${CMAKE_CURRENT_BINARY_DIR}/juce-wrapper-fix)

function(mirvane_fix_wrapper text from to)
    string(FIND "${${text}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's ${text} has changed; review the wrapper fix for: ${from}")
    endif()
    string(REPLACE "${from}" "${to}" fixed "${${text}}")
    set(${text} "${fixed}" PARENT_SCOPE)
endfunction()

# Writes a mended copy, touching the file only when its text changes so a re-configure does
# not rebuild the wrapper.
function(mirvane_write_fixed_wrapper text path)
    file(WRITE ${path}.new "${${text}}")
    configure_file(${path}.new ${path} COPYONLY)
endfunction()

# Two faults of the VST3 wrapper, in the header it picks up by its module path:
# - it copies a channel map (and its std::vector) for every input bus of every block, a heap
#   allocation on the audio thread: the copy becomes a reference;
# - a host block longer than announced overruns its scratch buffer: the buffer grows instead.
# A fixed copy shadows the original for the VST3 target only.
file(READ ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h MIRVANE_VST3_COMMON)
mirvane_fix_wrapper(MIRVANE_VST3_COMMON
    [=[const auto mapping = map[busIndex];]=]
    [=[const auto& mapping = map[busIndex];]=])
mirvane_fix_wrapper(MIRVANE_VST3_COMMON
    [=[    void clear() { channelCounter = 0; }]=]
    [=[    void clear() { channelCounter = 0; }

    void ensureSamples (int n)
    {
        if (n > buffer.getNumSamples())
            buffer.setSize (buffer.getNumChannels(), n, true, false, true);
    }]=])
mirvane_fix_wrapper(MIRVANE_VST3_COMMON
    [=[        scratchBuffer.clear();
        channels.clear();]=]
    [=[        scratchBuffer.ensureSamples ((int) data.numSamples);
        scratchBuffer.clear();
        channels.clear();]=])
mirvane_write_fixed_wrapper(MIRVANE_VST3_COMMON
    ${MIRVANE_WRAPPER_FIX_DIR}/juce_audio_processors/format_types/juce_VST3Common.h)
target_include_directories(Mirvane_VST3 BEFORE PRIVATE ${MIRVANE_WRAPPER_FIX_DIR})

# The LV2 wrapper's window casts whatever instance the host hands it to its own class. With two
# copies of the bundle installed, a host can pair the audio part of one copy with the window of
# the other: the window then reads a foreign object with its own layout and JUCE globals, and
# hangs or crashes. The mended wrapper keeps a registry of the instances its library made; a
# window given any other shows which copy to remove and never touches the object.
file(READ ${JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp MIRVANE_LV2_CLIENT)
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[#include <fstream>]=]
    [=[#include <fstream>

#include "lv2/ForeignCopyNotice.h"
#include "lv2/LiveInstances.h"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        prepare (sampleRate, (int) maxBlockSize);
    }]=]
    [=[        prepare (sampleRate, (int) maxBlockSize);
        LiveInstances::add (this);
    }

    ~LV2PluginInstance() override
    {
        LiveInstances::remove (this);
    }]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[          editor (plugin->createEditor())]=]
    [=[          editor (LiveInstances::contains (pluginIn) ? pluginIn->createEditor() : nullptr)]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        jassert (editor != nullptr);

        if (editor == nullptr)
            return;]=]
    [=[        if (! LiveInstances::contains (plugin))
        {
            plugin = nullptr;
            showForeignCopyNotice (widget);
            return;
        }

        jassert (editor != nullptr);

        if (editor == nullptr)
            return;]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        plugin->editorBeingDeleted (editor.get());]=]
    [=[        if (plugin != nullptr)
            plugin->editorBeingDeleted (editor.get());]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        editor->setScaleFactor (getScaleFactor());]=]
    [=[        if (editor != nullptr)
            editor->setScaleFactor (getScaleFactor());]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    void paint (Graphics& g) override { g.fillAll (Colours::black); }]=]
    [=[    void paint (Graphics& g) override { g.fillAll (Colours::black); }

    void showForeignCopyNotice (LV2UI_Widget* widget)
    {
        notice = ForeignCopyNotice::forThisProcess();
        setSize (notice->getWidth(), notice->getHeight());
        addAndMakeVisible (*notice);
        setOpaque (true);
        setVisible (false);
        removeFromDesktop();
        addToDesktop (0, parent);
        *widget = getWindowHandle();
        setVisible (true);

        if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
            resizeFeature->ui_resize (resizeFeature->handle, getWidth(), getHeight());
    }]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    std::unique_ptr<AudioProcessorEditor> editor;]=]
    [=[    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<Component> notice;]=])
mirvane_write_fixed_wrapper(MIRVANE_LV2_CLIENT ${MIRVANE_WRAPPER_FIX_DIR}/juce_LV2_Client.cpp)
# The LV2 target takes the wrapper from this interface library; only that target links it.
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES ${MIRVANE_WRAPPER_FIX_DIR}/juce_LV2_Client.cpp)
