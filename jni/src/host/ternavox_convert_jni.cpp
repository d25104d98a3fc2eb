// The two pixel conversions of the Java class: Android ARGB ints to B, G, R or grey bytes.
#include "host/argb_conversion.h"
#include "host/jni_helpers.h"
#include "host/ternavox_jni.h"
#include "host/ternavox_status.h"

namespace {

// Null arrays, arrays shorter than width x height pixels need, or elements the JVM cannot
// provide: nothing is written; the status is always TERNAVOX_OK.
jint convertArrays(JNIEnv* env, jbyteArray destination, jintArray source, jint width,
                   jint height, int bytesPerPixel,
                   void (*convert)(unsigned char*, const int32_t*, int, int)) {
  // Declared in this order so that the source is released before the destination.
  JniByteElements dst(env, destination);
  JniIntElements src(env, source);
  if (dst.get() == nullptr || src.get() == nullptr || width <= 0 || height <= 0) return TERNAVOX_OK;
  if (!jniArrayHolds(env, source, width, height, 1) ||
      !jniArrayHolds(env, destination, width, height, bytesPerPixel))
    return TERNAVOX_OK;
  convert(reinterpret_cast<unsigned char*>(dst.get()), reinterpret_cast<const int32_t*>(src.get()),
          width, height);
  return TERNAVOX_OK;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToBGR(
    JNIEnv* env, jclass, jbyteArray destination, jintArray source, jint width, jint height) {
  return convertArrays(env, destination, source, width, height, 3, convertARGBToBGR);
}

extern "C" JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToGray(
    JNIEnv* env, jclass, jbyteArray destination, jintArray source, jint width, jint height) {
  return convertArrays(env, destination, source, width, height, 1, convertARGBToGray);
}
