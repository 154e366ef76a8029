// The processor's features, asked of the compiler's run-time check: the same
// on every system the engine builds for.
#include "platform/platform.h"

bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
