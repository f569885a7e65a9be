#pragma once

#include <QThreadPool>

namespace quillorbit {

// The threads for the application's background work: loads, saves, decoding, recognition,
// housekeeping. Kept apart from Qt's global pool on purpose: the raster paint engine splits a
// large fill across the global pool's threads and the painting thread waits for the parts, so a
// paint queued behind a long load would hold the window until the load ended (on a two-core
// machine the global pool has two threads). Made on first use, on any thread; when the
// application object goes away its exit waits for the work still running, as it does for the
// global pool, and a later application object gets a new pool.
QThreadPool& backgroundPool();

}  // namespace quillorbit
