// The native methods of com.tarvane.android.vision.imageclassification.Ternavox, bound by
// these exported names. None reads its second argument, and none raises a Java exception.
// The statuses are those of host/ternavox_status.h.
#pragma once

#include <jni.h>

extern "C" {

// Start-up from the asset directory: 0 (also when already initialised), 2 when the manager,
// the directory or a model file is missing, unreadable or does not fit the others, 3 when
// memory runs out.
JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
    JNIEnv* env, jclass, jobject assets, jstring directory);
// Tear-down; always 0.
JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(
    JNIEnv* env, jclass);
// "1.5.1"
JNIEXPORT jstring JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQGetModelVersion(JNIEnv* env, jclass);

// Classify 8-bit pixels (channels 1 or 3, B, G, R) or a JPEG file. On 0 the result array
// receives 26 labels, best first, and at 26 + i the confidence of label i ("%f"); on any
// other status it is left as it was: 1 bad arguments or thresholds, 3 out of memory or a
// failed pipeline step, 4 (JPEG only) a file that cannot be decoded.
JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcess(
    JNIEnv* env, jclass, jbyteArray pixels, jint width, jint height, jint channels,
    jobjectArray result);
JNIEXPORT jint JNICALL Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcessJpeg(
    JNIEnv* env, jclass, jobjectArray result, jstring path);

// ARGB ints to B, G, R or grey bytes; always 0.
JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToBGR(
    JNIEnv* env, jclass, jbyteArray destination, jintArray source, jint width, jint height);
JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToGray(
    JNIEnv* env, jclass, jbyteArray destination, jintArray source, jint width, jint height);
}
