#pragma once

#include "recording/RecordingServices.h"

namespace quillorbit {

// The recording controller's services on this machine: the X11 screen capture with PulseAudio
// system sound, the XInput cursor and key tracks, the PulseAudio microphone, the V4L2 webcam,
// the Desktop icon hider and pocketsphinx captions. Call on the main thread.
RecordingServices makeSystemRecordingServices();

}  // namespace quillorbit
