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
# The editor's size steps are a transform, which JUCE reports as neither a move nor a resize:
# the window asks the host to resize it whenever the area the editor takes changes, as hosts
# that offer ui:resize (jalv) expect.
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        if (! hostRequestedResize && wasResized)
            requestResize();]=]
    [=[        const auto area = getSizeToContainChild();

        if (! hostRequestedResize && (wasResized || area.getWidth() != getWidth() || area.getHeight() != getHeight()))
            requestResize();]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    std::unique_ptr<AudioProcessorEditor> editor;]=]
    [=[    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<Component> notice;]=])

# Hosts ask for the current values with patch:Get when they open a generic panel or after a
# state restore; the wrapper answers only patch:Set. A patch:Get (for one parameter, or with no
# property for all) marks those parameters as changed, so the same run sends each as a patch:Set
# on the notify port: no allocation, nothing but the wrapper's own lock-free change flags.
# Every object a host sends is checked against its size before any of it is read, patch:Set
# (JUCE's own reader) included.
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };]=]
    [=[    void requestValues (LV2_URID urid) noexcept
    {
        const auto request = [this] (size_t index)
        {
            if (auto* param = legacyParameters.getParamForIndex ((int) index))
                stateCache.setValueAndBits (index, param->getValue(), newClientValue);
        };

        if (urid == 0)
        {
            for (size_t index = 0; index < indexToUridMap.size(); ++index)
                request (index);
            return;
        }

        if (const auto it = uridToIndexMap.find (urid); it != uridToIndexMap.end())
            request (it->second);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[            patchSetHelper.processPatchSet (event, Callback { *this });
]=]
    [=[            if (isWholeObject (event))
            {
                patchSetHelper.processPatchSet (event, Callback { *this });
                answerPatchGet (event);
            }
]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    void deactivate() {}]=]
    [=[    // What a host sends is read no further than it reaches: an object too short for its
    // type, a property whose value runs past the object's end, or a URID without its body, is
    // no message at all (the bytes beyond are another message's, or none).
    bool isWholeObject (const LV2_Atom_Event* event) const noexcept
    {
        if (event->body.type != patchSetHelper.mLV2_ATOM__Object || event->body.size < sizeof (LV2_Atom_Object_Body))
            return false;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        const auto* begin = reinterpret_cast<const uint8_t*> (&object->body);
        const auto* end = begin + object->atom.size;

        for (const auto* at = begin + sizeof (LV2_Atom_Object_Body); at < end;)
        {
            const auto left = (size_t) (end - at);

            if (left < sizeof (LV2_Atom_Property_Body))
                return false;

            const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (at);

            if (left - sizeof (LV2_Atom_Property_Body) < property->value.size)
                return false;

            if (property->value.type == patchSetHelper.mLV2_ATOM__URID && property->value.size < sizeof (LV2_URID))
                return false;

            at += lv2_atom_pad_size ((uint32_t) sizeof (LV2_Atom_Property_Body) + property->value.size);
        }

        return true;
    }

    void answerPatchGet (const LV2_Atom_Event* event) noexcept
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != mLV2_PATCH__Get)
            return;

        const LV2_Atom* subject  = nullptr;
        const LV2_Atom* property = nullptr;
        LV2_Atom_Object_Query query[] { { patchSetHelper.mLV2_PATCH__subject,  &subject },
                                        { patchSetHelper.mLV2_PATCH__property, &property },
                                        LV2_ATOM_OBJECT_QUERY_END };
        lv2_atom_object_query (object, query);

        if (! patchSetHelper.isPlugin (subject))
            return;

        // No property asks for all; a property that names nothing (URID 0) asks for none.
        if (property == nullptr)
            parameters.requestValues (0);
        else if (property->type == patchSetHelper.mLV2_ATOM__URID)
            if (const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body; urid != 0)
                parameters.requestValues (urid);
    }

    void deactivate() {}]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[    X (LV2_PATCH__Set)
    X (LV2_STATE__StateChanged)]=]
    [=[    X (LV2_PATCH__Set)
    X (LV2_PATCH__Get)
    X (LV2_STATE__StateChanged)]=])

# The metadata, so that it validates against LV2's own vocabulary (sord_validate with lv2-dev's data):
# - a choice's scale points are written at normalised values (0, 0.5, 1) while the parameter's
#   range, and every value a host sends, is in plain values (0 to 2): each point becomes the
#   index its label stands for (JUCE issue 1272);
# - lv2:portProperty belongs to ports, not to parameters: the scale points alone say a
#   parameter is a choice;
# - the plug-in is a delay, and a doap:Project, which doap:maintainer and doap:release need;
# - an empty homepage or mailbox is written as no homepage or mailbox, not as `<>`;
# - the window's ttl lists ui:noUserResize (a feature) as extension data and opts:interface
#   (extension data) as an optional feature;
# - the one preset's state key is a property the metadata defines.
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << value << " ;\n"]=]
    [=[                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);
                    const auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param);
                    const auto plain = ranged != nullptr ? ranged->convertFrom0to1 (value) : value;

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << plain << " ;\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[                      "\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "") << ";\n"
]=]
    "")
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[             #else
              "lv2:Plugin"
             #endif
              " ;\n"
              "\tdoap:name \"" JucePlugin_Name "\" ;\n"]=]
    [=[             #else
              "lv2:DelayPlugin , doap:Project"
             #endif
              " ;\n"
              "\tdoap:name \"" JucePlugin_Name "\" ;\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[              "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n"
              "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"
              "\t] ;\n"]=]
    [=[              << [] {
                     String contact;
                     if (String (JucePlugin_ManufacturerWebsite).isNotEmpty())
                         contact << "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n";
                     if (String (JucePlugin_ManufacturerEmail).isNotEmpty())
                         contact << "\t\tfoaf:mbox <mailto:" JucePlugin_ManufacturerEmail "> ;\n";
                     return contact;
                 }()
              << "\t] ;\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[              "\t\topts:interface ,\n"
              "\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array
              "\t\tui:resize ;\n"]=]
    [=[              "\t\topts:interface ,\n"
              "\t\tui:resize ;\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"
              "\t\topts:options ;\n\n"]=]
    [=[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:options ;\n\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[        LegacyAudioParametersWrapper legacyParameters (proc, false);

        const auto allGroups = findAllSubgroupsDepthFirst (legacyParameters.getGroup());]=]
    [=[        os << "<" << JucePluginLV2UriProgram << ">\n"
              "\ta rdf:Property ;\n"
              "\trdfs:label \"Program\" ;\n"
              "\trdfs:comment \"The program a preset selects.\" ;\n"
              "\trdfs:range xsd:int .\n\n";

        LegacyAudioParametersWrapper legacyParameters (proc, false);

        const auto allGroups = findAllSubgroupsDepthFirst (legacyParameters.getGroup());]=])
# The description gives no parameter a unit, so LV2 hosts show bare numbers: each parameter whose
# label is one of the LV2 units' own (Hz, ms, dB, %, BPM, cents, degrees) names that unit.
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"]=]
    [=[              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"]=])
mirvane_fix_wrapper(MIRVANE_LV2_CLIENT
    [=[                      "\tlv2:maximum " << rangedParam->getNormalisableRange().end;]=]
    [=[                      "\tlv2:maximum " << rangedParam->getNormalisableRange().end;

                const auto label = rangedParam->getLabel();
                const std::pair<const char*, const char*> knownUnits[] { { "Hz", "hz" }, { "ms", "ms" }, { "dB", "db" },
                                                                         { "%", "pc" }, { "BPM", "bpm" }, { "ct", "cent" },
                                                                         { "\xc2\xb0", "degree" } };
                for (const auto& [shown, unit] : knownUnits)
                    if (label == String::fromUTF8 (shown))
                        os << " ;\n\tunits:unit units:" << unit;]=])
mirvane_write_fixed_wrapper(MIRVANE_LV2_CLIENT ${MIRVANE_WRAPPER_FIX_DIR}/juce_LV2_Client.cpp)
# The LV2 target takes the wrapper from this interface library; only that target links it.
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES ${MIRVANE_WRAPPER_FIX_DIR}/juce_LV2_Client.cpp)

# The Standalone, on a first start (no device saved), takes ALSA's first device even while a
# JACK server runs: it joins the server instead. And it starts with its input muted ("Audio
# input is muted to avoid feedback loop"), so a first run plays nothing. That guards a laptop's
# microphone against its own speakers; on JACK, where the user wires every port, input and
# output are never the same speakers, and a first start there plays with its input live. A
# choice the user made (saved in the settings, with the device) stands either way. The wrapper's three files are copied together, their relative includes
# pointed back at the module.
set(MIRVANE_STANDALONE_DIR ${JUCE_MODULES_DIR}/juce_audio_plugin_client)
file(READ ${MIRVANE_STANDALONE_DIR}/Standalone/juce_StandaloneFilterWindow.h MIRVANE_STANDALONE_WINDOW)
mirvane_fix_wrapper(MIRVANE_STANDALONE_WINDOW
    [=[#include "../utility/juce_CreatePluginFilter.h"]=]
    "#include \"${MIRVANE_STANDALONE_DIR}/utility/juce_CreatePluginFilter.h\"")
mirvane_fix_wrapper(MIRVANE_STANDALONE_WINDOW
    [=[        deviceManager.initialise (enableAudioInput ? inputChannels : 0,
                                  outputChannels,
                                  savedState.get(),
                                  true,
                                  preferredDefaultDeviceName,
                                  preferredSetupOptions);
    }]=]
    [=[        // A first start while a JACK server runs joins it, before ALSA's devices.
        auto preferredName = preferredDefaultDeviceName;
        if (savedState == nullptr && preferredName.isEmpty() && preferredSetupOptions == nullptr)
            for (auto* type : deviceManager.getAvailableDeviceTypes())
                if (type->getTypeName() == "JACK")
                {
                    type->scanForDevices();
                    if (const auto names = type->getDeviceNames (false); ! names.isEmpty())
                        preferredName = names[0];
                }

        deviceManager.initialise (enableAudioInput ? inputChannels : 0,
                                  outputChannels,
                                  savedState.get(),
                                  true,
                                  preferredName,
                                  preferredSetupOptions);

        if (settings == nullptr || ! settings->containsKey ("shouldMuteInput"))
            if (auto* type = deviceManager.getCurrentDeviceTypeObject(); type != nullptr && type->getTypeName() == "JACK")
                shouldMuteInput.setValue (false);
    }]=])
mirvane_write_fixed_wrapper(MIRVANE_STANDALONE_WINDOW ${MIRVANE_WRAPPER_FIX_DIR}/Standalone/juce_StandaloneFilterWindow.h)
file(READ ${MIRVANE_STANDALONE_DIR}/Standalone/juce_StandaloneFilterApp.cpp MIRVANE_STANDALONE_APP)
foreach(header juce_CheckSettingMacros.h juce_IncludeSystemHeaders.h juce_IncludeModuleHeaders.h juce_WindowsHooks.h)
    mirvane_fix_wrapper(MIRVANE_STANDALONE_APP "#include \"../utility/${header}\"" "#include \"${MIRVANE_STANDALONE_DIR}/utility/${header}\"")
endforeach()
mirvane_write_fixed_wrapper(MIRVANE_STANDALONE_APP ${MIRVANE_WRAPPER_FIX_DIR}/Standalone/juce_StandaloneFilterApp.cpp)
file(READ ${MIRVANE_STANDALONE_DIR}/juce_audio_plugin_client_Standalone.cpp MIRVANE_STANDALONE_CLIENT)
mirvane_write_fixed_wrapper(MIRVANE_STANDALONE_CLIENT ${MIRVANE_WRAPPER_FIX_DIR}/juce_audio_plugin_client_Standalone.cpp)
set_property(TARGET juce_audio_plugin_client_Standalone PROPERTY INTERFACE_SOURCES
    ${MIRVANE_WRAPPER_FIX_DIR}/juce_audio_plugin_client_Standalone.cpp)
