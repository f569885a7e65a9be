#pragma once

namespace quillorbit {

// What the processor offers the imaging code's hand-vectorised paths, checked once.
class CpuFeatures {
  public:
    // Whether AVX2 paths run. Setting QUILLORBIT_NO_AVX2 in the environment turns them off, so
    // the SSE2 paths can be run and compared on any machine.
    static bool avx2();
};

}  // namespace quillorbit
