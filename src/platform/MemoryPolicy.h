#pragma once

namespace markora::platform {

// Large blocks (pictures, encodings) are mapped on their own and go back to the system when
// freed. The C library otherwise raises that limit each time such a block is freed, after
// which the next ones stay in its heaps, resident, long after a capture is done.
void returnLargeBlocksToTheSystem();

} // namespace markora::platform
