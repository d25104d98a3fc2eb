// The one header through which vector kernels reach NEON intrinsics: the real ones on ARM,
// SIMDe's translation elsewhere. Include it only inside `#if PELLUCOR_HAVE_VECTOR`.
//
// Kernel convention: each kernel `name` has a portable form `name_portable` (always built) and,
// in vector builds, a vector form `name_vector` with the same signature. The public `name`
// calls the vector form when PELLUCOR_HAVE_VECTOR is 1 and the portable form otherwise; tests
// compare the two forms bit for bit.
#pragma once

#if PELLUCOR_HAVE_VECTOR
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#endif
#endif
