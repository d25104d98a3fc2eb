// Writing the 26 ranked labels and their confidences into the caller's String array.
#pragma once

#include <jni.h>

#include "host/interpretation.h"
#include "host/ternavox_status.h"

// The number of elements a result array must hold.
constexpr int kResultArrayLength = 2 * kSlotCount;

// Element i receives the label of the i-th ranked slot, element 26 + i its confidence printed
// with "%f". All 52 strings are made before the first is stored, so a JVM out of memory
// leaves the array as it was: TERNAVOX_NO_MEMORY_OR_STEP_FAILED, else TERNAVOX_OK.
int writeResultArray(JNIEnv* env, jobjectArray result, const ResultSlots& slots);
