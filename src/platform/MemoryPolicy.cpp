#include "platform/MemoryPolicy.h"

#include <malloc.h>

namespace markora::platform {

void returnLargeBlocksToTheSystem() {
    // Fixing the threshold also fixes the heaps' trim threshold at its default.
    constexpr int largeBlockBytes = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

} // namespace markora::platform
