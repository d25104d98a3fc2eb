/*
 * Prints the ranked slots as label and confidence strings and stores them in the Java array,
 * building all of them first inside a local reference frame.
 */
#include "host/result_array.h"

#include <cstdio>

#include "host/c_numeric_locale.h"
#include "host/jni_helpers.h"

int writeResultArray(JNIEnv* env, jobjectArray result, const ResultSlots& slots) {
  if (env->PushLocalFrame(kResultArrayLength + 4) != 0) {
    clearPendingException(env);
    return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  }
  jstring strings[kResultArrayLength];
  const CNumericLocale cLocale;
  for (int i = 0; i < kSlotCount; ++i) {
    // The slots themselves are not in ranked order; index gives the slot at rank i.
    const int k = slots.index[i];
    // A confidence lies between -10 and 1: 19 characters hold its "%f".
    char confidence[19];
    std::snprintf(confidence, sizeof confidence, "%f", static_cast<double>(slots.values[k]));
    strings[i] = env->NewStringUTF(slots.labels[k].c_str());
    // No second string is requested after a failed first, since JNI forbids NewStringUTF while an
    // exception is pending.
    strings[kSlotCount + i] = strings[i] != nullptr ? env->NewStringUTF(confidence) : nullptr;
    if (strings[i] == nullptr || strings[kSlotCount + i] == nullptr) {
      clearPendingException(env);
      env->PopLocalFrame(nullptr);
      return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
    }
  }
  for (int i = 0; i < kResultArrayLength; ++i) env->SetObjectArrayElement(result, i, strings[i]);
  const int status =
      clearPendingException(env) ? TERNAVOX_NO_MEMORY_OR_STEP_FAILED : TERNAVOX_OK;
  // The array holds its own references, so the local ones can go.
  env->PopLocalFrame(nullptr);
  return status;
}
