/*
 * Passes heap limits and trimming on to glibc; with any other C library both functions do nothing.
 */
#include "engine/base/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orb::memory {

void boundArenas(int count)
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, count);
#else
    (void)count;
#endif
}

void releaseFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace orb::memory
