/* Host stand-in: the native asset manager behind a Java asset manager object. */
#ifndef PELLUCOR_HOST_ANDROID_ASSET_MANAGER_JNI_H
#define PELLUCOR_HOST_ANDROID_ASSET_MANAGER_JNI_H

#include <jni.h>

#include "android/asset_manager.h"

#ifdef __cplusplus
extern "C" {
#endif

/* assetManager is the host's android.content.res.AssetManager, which names a directory on
 * disk; null for a null object, another kind of object, or one without a directory. The
 * result lives as long as the process. */
AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager);

#ifdef __cplusplus
}
#endif

#endif
