// SPDX-License-Identifier: MIT
#pragma once

namespace corvella::platform {

// Has every large block (a listing's answer and its copies) given back to the system when it is
// freed. The C library otherwise raises its threshold for that after the first large block is
// freed, and the next ones then stay in the process's heap long after a large folder is gone.
// Call once at start, before any other thread exists.
void return_large_blocks_to_system();

}  // namespace corvella::platform
