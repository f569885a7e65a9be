#pragma once

namespace quillorbit {

// How the process's allocator treats memory that is freed.
class ProcessMemory {
  public:
    // Call first thing in main(), before any thread starts. The C library gives each thread
    // that allocates an arena of its own and hands the memory freed there back to the system,
    // so a large result built again on a worker thread (the cursor track and the transforms of
    // a long recording, made each time a project opens) faults in fresh pages every time.
    // With one arena for the process, freed pages stay for the next use.
    static void keepFreedPagesForReuse();
};

}  // namespace quillorbit
