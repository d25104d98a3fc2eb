// Which form of a kernel the build runs. Each kernel `name` has a portable form
// `name_portable` (always built) and, in vector builds, a vector form `name_vector` with the
// same signature; the public `name` runs PELLUCOR_KERNEL_FORM(name). Tests compare the two
// forms bit for bit.
#pragma once

// Trained models depend on every product being rounded before it is added. With FMA code
// generation the NEON translation on x86 fuses vmlaq_f32 into one rounding, and compilers may
// contract portable code too: such a build would give other numbers.
#if defined(__FMA__) || defined(__FMA4__)
#error "libPellucor must be built without FMA code generation (no -mfma, -march=native or x86-64-v3): fused multiply-adds change its float results"
#endif

#if PELLUCOR_HAVE_VECTOR
#define PELLUCOR_KERNEL_FORM(name) name##_vector
#else
#define PELLUCOR_KERNEL_FORM(name) name##_portable
#endif
