/*
 * Decides on the first call whether AVX2 code runs and keeps that answer, so later environment
 * changes have no effect.
 */
#include "platform/imaging/CpuFeatures.h"

#include <cstdlib>

namespace quillorbit {

bool CpuFeatures::avx2() {
    static const bool enabled = [] {
        if (std::getenv("QUILLORBIT_NO_AVX2") != nullptr) {
            return false;
        }
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return enabled;
}

}  // namespace quillorbit
