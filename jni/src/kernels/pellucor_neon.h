// The one header through which vector kernels reach NEON intrinsics: the real ones on ARM,
// SIMDe's translation elsewhere. Include it only inside `#if PELLUCOR_HAVE_VECTOR`; which form
// of a kernel runs is kernels/kernel_form.h's business.
#pragma once

#include "kernels/kernel_form.h"

#if PELLUCOR_HAVE_VECTOR
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#endif
#endif
