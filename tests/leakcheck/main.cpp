// Exits through the leak check with a loaded library's thread-local block
// 16 bytes past a page boundary, where the sanitizer runtime's hook for
// __tls_get_addr reads the allocator's chunk header as the block's bounds;
// the check must neither crash on that nor lose the pointer the block holds.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reachable from here, so that the loop below leaks nothing.
void* volatile filler[8192];

std::uintptr_t pageOffset(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 4096;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto slotOf = reinterpret_cast<void** (*)()>(dlsym(module, "threadLocalSlot"));
    if (!slotOf) {
        std::fprintf(stderr, "%s has no threadLocalSlot\n", argv[1]);
        return 2;
    }
    // Small blocks of one size come in rising addresses, a 32-byte step
    // apart: take them until the next one, the thread-local block, will
    // start 16 bytes past a page.
    const std::size_t blockSize = sizeof(void*);
    std::size_t taken = 0;
    do {
        filler[taken] = std::malloc(blockSize);
    } while (pageOffset(filler[taken++]) != 4096 - 16 && taken < sizeof filler / sizeof *filler);

    void** slot = slotOf();
    if (pageOffset(slot) != 16) {
        std::fprintf(stderr,
                     "the thread-local block landed at page offset %zu, not 16; the layout this test builds "
                     "no longer holds\n",
                     static_cast<std::size_t>(pageOffset(slot)));
        return 1;
    }
    // Held only by the thread-local slot: not a leak.
    *slot = std::malloc(40);
    return 0;
}
