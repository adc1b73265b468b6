#pragma once
// The process's heap. The players' decoders run on threads of their own, and the C allocator gives busy
// threads arenas of their own whose freed memory it keeps; over many clips that memory only grows.
namespace orb::memory {

// Bounds how many allocator arenas the threads share. Call first thing in main, before any thread starts.
void boundArenas(int count);

// Hands the memory the allocator holds free back to the system (once a round's players are gone).
void releaseFreed();

} // namespace orb::memory
