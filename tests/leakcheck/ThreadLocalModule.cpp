// A library with one thread-local slot. Loaded at run time, its block is
// dynamic thread-local storage that glibc takes from malloc on first use.
#include <cstdlib>

namespace {
thread_local void* slot = nullptr;
}

extern "C" __attribute__((visibility("default"))) void** threadLocalSlot()
{
    return &slot;
}
