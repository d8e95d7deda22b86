/*
 * Puts counting replacements in front of the C allocation functions: each notes the request for
 * the calling thread, then passes it on to glibc. Creating a counter object remembers the thread's
 * running total and arms it, and destroying the object disarms it. The total is never reset, so a
 * result is the difference from the remembered start.
 */
#include "AllocationCounter.h"

#include <cstddef>

// The replacements must call these glibc entry points, because calling malloc by name would come
// straight back to them.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Plain thread-locals in the executable live in static TLS, so touching them never allocates.
thread_local bool armed = false;
thread_local long allocations = 0;

inline void noteAllocation() noexcept
{
    if (armed)
        ++allocations;
}
} // namespace

#if ! MIRVANE_SANITIZED
extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}
#endif

AllocationCounter::AllocationCounter() : startCount (allocations)
{
    armed = true;
}

AllocationCounter::~AllocationCounter()
{
    armed = false;
}

// Started at 5, with three requests since, the total is 8 and this returns 3.
long AllocationCounter::count() const
{
    return allocations - startCount;
}
