/*
 * Sets the limit on malloc arenas to one for the process.
 */
#include "platform/base/ProcessMemory.h"

#include <malloc.h>

namespace quillorbit {

void ProcessMemory::keepFreedPagesForReuse() {
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace quillorbit
