#pragma once

#include <vector>

namespace quillorbit {

// When the frames of an animated GIF are shown. A GIF counts its frame delays in hundredths of
// a second, and players show a delay below two hundredths as a tenth of a second, so a GIF is
// rendered at no more than 50 frames per second and its delays are spread so that they add up
// to the length of the edited video. Pure; any thread.
class GifFrameTiming {
  public:
    GifFrameTiming() = delete;

    static constexpr double kMaxRate = 50;
    static constexpr int kMinDelay = 2;  // hundredths of a second

    // The rate a GIF is rendered at for a profile of `fps` frames per second: the profile's own
    // rate up to 50; above that, half of it, or a third when half is still above 50.
    static double frameRate(int fps);

    // The delay of every frame, in hundredths of a second, of a GIF `duration` seconds long at
    // `rate` frames per second. Frame k starts at k ÷ rate, rounded to the nearest hundredth,
    // and lasts until the next one starts; the last lasts until the duration (rounded to the
    // nearest hundredth) is reached. A frame that would start less than two hundredths before
    // the end is left out. Every delay is at least two hundredths, and the delays add up to the
    // rounded duration (two hundredths for a shorter one). One frame at least.
    static std::vector<int> delays(double duration, double rate);
};

}  // namespace quillorbit
