// The two process methods of the Java class: one image to 26 ranked labels and confidences.
#include <android/log.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/interpretation.h"
#include "host/jni_helpers.h"
#include "host/modified_utf8.h"
#include "host/quram_decoder.h"
#include "host/result_array.h"
#include "host/ternavox_jni.h"
#include "host/ternavox_status.h"
#include "host/work_buffers.h"
#include "sys_proc.h"

namespace {

// The decoder's result, released on every return after the decode, also when there is none
// (always none for a null path, which is not decoded).
class DecodedJpeg {
 public:
  explicit DecodedJpeg(const char* path)
      : record_(path != nullptr ? QuramDecodeFile(path, 1, 320, 320) : nullptr) {
    if (record_ != nullptr) {
      const unsigned char* r = static_cast<const unsigned char*>(record_);
      std::memcpy(&width_, r + kQuramWidthOffset, sizeof width_);
      std::memcpy(&height_, r + kQuramHeightOffset, sizeof height_);
      std::memcpy(&pixels_, r + kQuramPixelsOffset, sizeof pixels_);
    }
  }
  ~DecodedJpeg() { QuramDestroyDecResult(record_); }
  bool decoded() const { return record_ != nullptr && width_ > 0 && height_ > 0; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const unsigned char* pixels() const { return pixels_; }
  DecodedJpeg(const DecodedJpeg&) = delete;
  DecodedJpeg& operator=(const DecodedJpeg&) = delete;

 private:
  void* record_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  const unsigned char* pixels_ = nullptr;
};

// sysProc's status is the process methods' own: each of its values means the same here.
static_assert(static_cast<int>(SYS_PROC_OK) == TERNAVOX_OK &&
                  static_cast<int>(SYS_PROC_BAD_ARGUMENTS) == TERNAVOX_BAD_ARGUMENTS &&
                  static_cast<int>(SYS_PROC_FAILED) == TERNAVOX_NO_MEMORY_OR_STEP_FAILED,
              "sysProc's statuses pass through the process methods unchanged");

// The pipeline, the two interpretation passes and, on success, the result array.
int classify(JNIEnv* env, WorkBuffers& buffers, const unsigned char* pixels, int width,
             int height, int channels, jobjectArray result) {
  int status = sysProc(pixels, width, height, channels, buffers.rawScores, buffers.pipelineInts,
                       buffers.faces);
  if (status != SYS_PROC_OK) return status;
  ResultSlots slots;
  status = interpretScores(buffers, slots);
  if (status != TERNAVOX_OK) return status;
  return writeResultArray(env, result, slots);
}

bool resultArrayUsable(JNIEnv* env, jobjectArray result) {
  return jniArrayLength(env, result) >= kResultArrayLength;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcess(
    JNIEnv* env, jclass, jbyteArray pixels, jint width, jint height, jint channels,
    jobjectArray result) {
  if (width < 1 || height < 1 || (channels != 1 && channels != 3)) return TERNAVOX_BAD_ARGUMENTS;
  // Arrays the pixels or the 52 results do not fit in: rejected before anything is taken.
  if (!jniArrayHolds(env, pixels, width, height, channels) || !resultArrayUsable(env, result))
    return TERNAVOX_BAD_ARGUMENTS;
  WorkBuffers buffers;
  if (!buffers.allocate()) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  JniByteElements bytes(env, pixels);
  if (bytes.get() == nullptr) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  return classify(env, buffers, reinterpret_cast<const unsigned char*>(bytes.get()), width, height,
                  channels, result);
}

extern "C" JNIEXPORT jint JNICALL
Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcessJpeg(
    JNIEnv* env, jclass, jobjectArray result, jstring path) {
  if (path == nullptr || !resultArrayUsable(env, result)) return TERNAVOX_BAD_ARGUMENTS;
  JniUtfChars chars(env, path);
  if (chars.get() == nullptr) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  std::string fileName;
  // A name holding U+0000 is not opened: no file has one, and cut at the zero it names another.
  const bool nameable = modifiedUtf8ToUtf8(chars.get(), fileName);
  chars.release();
  DecodedJpeg jpeg(nameable ? fileName.c_str() : nullptr);
  if (!jpeg.decoded()) {
    __android_log_print(ANDROID_LOG_INFO, "ICNative", "Native QURAM DECODE FAILED");
    return TERNAVOX_JPEG_UNDECODABLE;
  }
  WorkBuffers buffers;
  if (!buffers.allocate()) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  return classify(env, buffers, jpeg.pixels(), jpeg.width(), jpeg.height(), 1, result);
}
