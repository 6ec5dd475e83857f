// SPDX-License-Identifier: MIT
#include "platform/posix/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvella::platform {

namespace {
// Above the engine's and the core's everyday buffers, far below a large folder's listing.
constexpr int kLargeBlockBytes = 1 << 20;
}  // namespace

void return_large_blocks_to_system() {
#ifdef __GLIBC__
  // A fixed threshold also turns off the C library's raising of it.
  (void)::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

}  // namespace corvella::platform
