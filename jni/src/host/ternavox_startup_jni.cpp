// Start-up, exit and the model version of the Java class.
#include <android/asset_manager_jni.h>

#include "host/jni_helpers.h"
#include "host/label_tables.h"
#include "host/model_startup.h"
#include "host/ternavox_jni.h"
#include "host/ternavox_status.h"
#include "model_store.h"

namespace {

// Holds the mutex for one scope, so that every early return of the method using it also unlocks.
// Copying is deleted because a copy would unlock a second time.
class StartUpLock {
 public:
  StartUpLock() { pthread_mutex_lock(&mutex); }
  ~StartUpLock() { pthread_mutex_unlock(&mutex); }
  StartUpLock(const StartUpLock&) = delete;
  StartUpLock& operator=(const StartUpLock&) = delete;
};

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
    JNIEnv* env, jclass, jobject assets, jstring directory) {
  // Released in reverse order of construction: the directory name, then the lock.
  StartUpLock lock;
  // Read under the lock: a call that arrives during another start-up waits, and if that one
  // succeeded it returns here without loading again.
  if (m_bInitialized) return TERNAVOX_OK;
  AAssetManager* manager = AAssetManager_fromJava(env, assets);
  clearPendingException(env);
  if (manager == nullptr) return TERNAVOX_MODELS_UNAVAILABLE;
  if (directory == nullptr) return TERNAVOX_MODELS_UNAVAILABLE;
  JniUtfChars name(env, directory);
  if (name.get() == nullptr) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  const int status = loadModelDirectory(manager, name.get());
  // Set only after a complete load, so that a failed start-up can be tried again.
  if (status == TERNAVOX_OK) m_bInitialized = 1;
  return status;
}

extern "C" JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(
    JNIEnv*, jclass) {
  m_bInitialized = 0;
  return sysExit();
}

extern "C" JNIEXPORT jstring JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQGetModelVersion(JNIEnv* env, jclass) {
  jstring version = env->NewStringUTF(TRVX_Version);
  // A failed NewStringUTF returns null with an exception pending; clearing it leaves Java with a
  // plain null.
  clearPendingException(env);
  return version;
}
