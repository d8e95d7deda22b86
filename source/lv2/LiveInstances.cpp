#include "LiveInstances.h"

#include <mutex>
#include <set>

namespace
{
// Instances come and go on the host's instantiation thread while windows open on its UI
// thread; neither is the audio thread, so a plain lock will do.
struct Registry
{
    std::mutex lock;
    std::set<const void*> instances;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

namespace LiveInstances
{
void add (const void* instance)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.instances.insert (instance);
}

void remove (const void* instance)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.instances.erase (instance);
}

bool contains (const void* instance)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    return r.instances.count (instance) != 0;
}
} // namespace LiveInstances
