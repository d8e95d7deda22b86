// A small LV2 host of our own, on lilv, for what the LV2 hosts at hand cannot show: that the
// plug-in answers patch:Get. It loads the bundle found on LV2_PATH (the build tree's only),
// runs it a few cycles and asks for the values, once for every parameter and once for one,
// after a patch:Set has moved that one; the replies must arrive within the same cycle on the
// notify port, one patch:Set per parameter asked for, with the current value. Prints what it
// saw and "patch:Get answered" when every check held; exit code 1 otherwise.
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = "https://ostrale.audio/plugins/mirvane";
constexpr uint32_t blockLength = 256;
constexpr uint32_t atomCapacity = 64 * 1024;
constexpr float sampleRate = 48000.0f;

// The two halves of the URID mapping, kept in step by map: uridOf finds the number for a URI,
// uriOf the URI for a number.
std::map<std::string, LV2_URID> uridOf;
// The empty entry takes index 0, which LV2 reserves for "no URID", so the first URI mapped gets 1.
std::vector<std::string> uriOf { "" };

// The next free number is the current size of uriOf. emplace leaves an existing entry alone, so a
// URI mapped twice keeps its first number and uriOf grows just for new ones. Plug-in and host
// share this table, which is what makes their numbers comparable.
LV2_URID map (LV2_URID_Map_Handle, const char* uri)
{
    const auto [it, added] = uridOf.emplace (uri, (LV2_URID) uriOf.size());
    if (added)
        uriOf.push_back (uri);
    return it->second;
}

// Numbers not handed out yet give null; 0 gives the empty string.
const char* unmap (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    return urid < uriOf.size() ? uriOf[urid].c_str() : nullptr;
}

// Counted by check across the whole run, so one failed check does not stop the later ones, and
// read at the end for the exit code.
int failures = 0;

void check (bool held, const std::string& what)
{
    std::printf ("%s: %s\n", held ? "ok" : "FAILED", what.c_str());
    failures += held ? 0 : 1;
}

// Storage for one atom port. Atoms need 64-bit alignment, which a vector of uint64_t provides and
// a byte vector would not promise; 65536 bytes make 8192 words.
struct AtomBuffer
{
    std::vector<uint64_t> words = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
};

// Owns the lilv world, the plug-in instance and the buffers its ports point to. open has to
// succeed before run or parameters is called. The features, options and port connections hold
// addresses of members, so a Host must stay where it was constructed and not be copied.
class Host
{
public:
    bool open()
    {
        world = lilv_world_new();
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, pluginUri);
        // The plug-in description belongs to the world, so it is not freed separately, whereas the
        // URI node used for the lookup is.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return false;

        // The options pass pointers to members rather than to locals, so the values outlive this
        // call.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (nullptr, LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (nullptr, LV2_ATOM__Int), &minBlock };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), map (nullptr, LV2_ATOM__Int), &sequenceSize };
        options[3] = { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_PARAMETERS__sampleRate), sizeof (float), map (nullptr, LV2_ATOM__Float), &rate };
        // A zeroed entry ends the option array, as the null pointer ends the feature list.
        options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return false;
        // LV2 wants the ports connected before the instance runs, so this comes before activation
        // and the first cycle.
        connectPorts();
        lilv_instance_activate (instance);
        return true;
    }

    ~Host()
    {
        // Null when open failed part way. The instance goes before the world, which owns the
        // description it was made from.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    // One cycle with `message` (an atom object, or none) in the control sequence; the patch:Set
    // messages the plug-in sent back, property URI to value.
    std::map<std::string, float> run (const LV2_Atom* message)
    {
        // Points the shared forge at the control buffer. This does not clear the buffer: bytes
        // beyond what is written below remain from the previous cycle, and the malformed-message
        // checks depend on that.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.words.data()), atomCapacity);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        if (message != nullptr)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            // Copies as many bytes as the atom's own header declares, plus padding. A message
            // declaring size 0 therefore contributes its 8-byte header and nothing else.
            lv2_atom_forge_write (&forge, message, lv2_atom_total_size (message));
        }
        lv2_atom_forge_pop (&forge, &frame);

        // An output sequence goes in with its size field holding the room available, here 65536 -
        // 8 = 65528 bytes, and comes back holding the size written. It has to be set again before
        // each cycle because the plug-in overwrites it.
        notify.sequence()->atom.type = 0;
        notify.sequence()->atom.size = atomCapacity - sizeof (LV2_Atom);
        lilv_instance_run (instance, blockLength);

        // Keyed by property, so a second reply for the same property replaces the first and size()
        // counts distinct properties, not messages.
        std::map<std::string, float> replies;
        LV2_ATOM_SEQUENCE_FOREACH (notify.sequence(), event)
        {
            if (event->body.type != map (nullptr, LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (nullptr, LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Entries not found leave their pointer null; the trailing 0 ends the argument list.
            lv2_atom_object_get (object, map (nullptr, LV2_PATCH__property), &property, map (nullptr, LV2_PATCH__value), &value, 0);
            // The types are tested before the bodies are read, as the casts assume them. A reply
            // whose value is no Float is left out and so looks unanswered to the checks.
            if (property != nullptr && value != nullptr && property->type == map (nullptr, LV2_ATOM__URID) && value->type == map (nullptr, LV2_ATOM__Float))
                replies[unmap (nullptr, reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return replies;
    }

    // patch:Get, for one property or (empty) for all.
    const LV2_Atom* get (const std::string& property)
    {
        // get, set and raw all build in the same message buffer, so a returned pointer is good
        // until the next of them is called. Pass it to run before building another; run copies it
        // into the control buffer.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (message.data()), message.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame frame;
        const auto ref = lv2_atom_forge_object (&forge, &frame, 0, map (nullptr, LV2_PATCH__Get));
        if (! property.empty())
        {
            lv2_atom_forge_key (&forge, map (nullptr, LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map (nullptr, property.c_str()));
        }
        lv2_atom_forge_pop (&forge, &frame);
        // With a plain buffer and no sink, the forge's reference is the address of the object it
        // wrote, which is why the cast yields the message itself.
        return reinterpret_cast<const LV2_Atom*> (ref);
    }

    // Builds a patch:Set with property and value in the message buffer shared with get. Popping
    // the frame ends the object; its size has grown with each write.
    const LV2_Atom* set (const std::string& property, float value)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (message.data()), message.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame frame;
        const auto ref = lv2_atom_forge_object (&forge, &frame, 0, map (nullptr, LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (nullptr, LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, map (nullptr, property.c_str()));
        lv2_atom_forge_key (&forge, map (nullptr, LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
        return reinterpret_cast<const LV2_Atom*> (ref);
    }

    // A message written word by word, as a faulty host might send it.
    const LV2_Atom* raw (const std::vector<uint32_t>& words)
    {
        // Clears what get or set left, so padding copied after the given words is zero. The words
        // must fit the 4096 bytes of message, as nothing here checks it.
        std::fill (message.begin(), message.end(), 0);
        std::memcpy (message.data(), words.data(), words.size() * sizeof (uint32_t));
        return reinterpret_cast<const LV2_Atom*> (message.data());
    }

    LV2_URID urid (const char* uri) { return map (nullptr, uri); }

    // The plug-in's LV2 parameters, as its metadata lists them (patch:writable).
    std::vector<std::string> parameters() const
    {
        std::vector<std::string> found;
        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNodes* values = lilv_plugin_get_value (plugin, writable);
        // The URIs are copied into strings because freeing the node list below releases the
        // originals.
        LILV_FOREACH (nodes, i, values)
            found.push_back (lilv_node_as_uri (lilv_nodes_get (values, i)));
        lilv_nodes_free (values);
        lilv_node_free (writable);
        return found;
    }

private:
    void connectPorts()
    {
        LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        // Both vectors get their full size before any address is taken; growing them later would
        // move the storage away from connected ports.
        controls.resize (count, 0.0f);
        audioBuffers.resize (count, std::vector<float> (blockLength, 0.0f));
        std::vector<float> defaults (count);
        // lilv reports NaN for a port without a default, which the loop turns into 0.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audio))
                lilv_instance_connect_port (instance, i, audioBuffers[i].data());
            else if (lilv_port_is_a (plugin, port, atom))
                lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, input) ? control.words.data() : notify.words.data());
            else
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audio);
        lilv_node_free (atom);
        lilv_node_free (input);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    int32_t maxBlock = (int32_t) blockLength, minBlock = 1, sequenceSize = (int32_t) atomCapacity;
    float rate = sampleRate;
    // Declared ahead of the features and the forge because members initialise in declaration order
    // and those take its address or call through it.
    LV2_URID_Map mapData { nullptr, map };
    LV2_URID_Unmap unmapData { nullptr, unmap };
    LV2_Options_Option options[5] {};
    LV2_Feature mapFeature { LV2_URID__map, &mapData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmapData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Initialising the forge maps the atom types it needs, so mapData has to be ready by then and
    // the first URIDs are handed out while the Host is being constructed.
    LV2_Atom_Forge forge = [this] { LV2_Atom_Forge f; lv2_atom_forge_init (&f, &mapData); return f; }();
    AtomBuffer control, notify;
    std::vector<uint64_t> message = std::vector<uint64_t> (512);
    std::vector<float> controls;
    std::vector<std::vector<float>> audioBuffers;
};
} // namespace

int main()
{
    Host host;
    if (! host.open())
    {
        std::printf ("FAILED: %s could not be loaded and instantiated from LV2_PATH\n", pluginUri);
        return 1;
    }
    const std::string mix = std::string (pluginUri) + ":mix", timeL = std::string (pluginUri) + ":timeL";
    const auto parameters = host.parameters();
    // Also guards the loop over parameters below, which would pass on an empty list.
    check (parameters.size() >= 95, std::to_string (parameters.size()) + " parameters listed");

    const auto idle = host.run (nullptr);
    // Sent in a cycle of its own, so the value has been set before the next cycle asks for it.
    // Replies to this cycle are dropped.
    host.run (host.set (mix, 61.0f));
    const auto all = host.run (host.get (""));
    bool everyOne = true;
    for (const auto& p : parameters)
        everyOne = everyOne && all.count (p) == 1;
    check (everyOne, "a patch:Get for all is answered with every parameter (" + std::to_string (all.size()) + " patch:Set) in the same cycle");
    // Exact comparison is possible because 61, like 375 below, has an exact float representation.
    check (all.count (mix) == 1 && all.at (mix) == 61.0f, "mix comes back at the 61 the host set");
    check (all.count (timeL) == 1 && all.at (timeL) == 375.0f, "timeL comes back at its default, 375");

    const auto one = host.run (host.get (timeL));
    // The size check catches a plug-in that answers a request for one parameter with all of them.
    check (one.size() == 1 && one.count (timeL) == 1, "a patch:Get for timeL is answered with timeL alone");
    // A cycle without any message shows whether a request stays pending after it was answered.
    const auto after = host.run (nullptr);
    check (after.empty(), "and nothing is sent again unasked");

    // Malformed patch:Get messages are answered with nothing, whatever bytes follow them in the
    // host's buffer (here the last good message's), and the next good one as before.
    const auto object = host.urid (LV2_ATOM__Object), get = host.urid (LV2_PATCH__Get), uridType = host.urid (LV2_ATOM__URID);
    const auto property = host.urid (LV2_PATCH__property);
    // The words are atom size, atom type, object id, object type, then key, context, value size,
    // value type and value body. The size excludes the 8-byte atom header: 8 bytes of object
    // header plus 16 of property header make 24, and a 4-byte URID makes 28. In the last case the
    // value claims 64 bytes although its object ends right after the value's header.
    const struct
    {
        const char* name;
        std::vector<uint32_t> words;
    } malformed[] = {
        { "an object of size 0", { 0, object } },
        { "a property URID of size 0", { 24, object, 0, get, property, 0, 0, uridType } },
        { "a property URID of 0", { 28, object, 0, get, property, 0, 4, uridType, 0 } },
        { "a property that runs past its object", { 24, object, 0, get, property, 0, 64, uridType } },
    };
    for (const auto& m : malformed)
    {
        host.run (host.get (timeL));  // leaves a good patch:Get behind the next message
        // The stale bytes line up with the good message's layout. For the value of size 0, the 32
        // bytes sent end exactly where the old timeL URID still lies, so a plug-in reading past
        // the declared size would find it and answer.
        check (host.run (host.raw (m.words)).empty(), std::string (m.name) + " is answered with nothing");
    }
    // Shows that the malformed messages left no state behind that blocks later requests.
    const auto again = host.run (host.get (timeL));
    check (again.size() == 1 && again.count (timeL) == 1, "the next good patch:Get is answered as before");

    // The -1 stands in for a missing reply, since at would throw. The idle count is printed for
    // information and is not checked.
    std::printf ("reply excerpt: patch:Set %s = %g, %s = %g (before asking: %zu messages)\n", mix.c_str(), all.count (mix) ? all.at (mix) : -1.0f,
                 timeL.c_str(), one.count (timeL) ? one.at (timeL) : -1.0f, idle.size());
    if (failures == 0)
        std::printf ("patch:Get answered\n");
    return failures == 0 ? 0 : 1;
}
