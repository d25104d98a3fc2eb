// Scoped access to what a native method obtains from Java: each is released before the
// method returns, on every path. A failed JNI call leaves no Java exception pending: the
// method reports a status instead.
#pragma once

#include <jni.h>

// Clears a pending Java exception; true when there was one.
inline bool clearPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// The modified UTF-8 characters of a Java string; null for a null string or a failure.
class JniUtfChars {
 public:
  JniUtfChars(JNIEnv* env, jstring s) : env_(env), s_(s) {
    if (s_ != nullptr) {
      chars_ = env_->GetStringUTFChars(s_, nullptr);
      if (chars_ == nullptr) clearPendingException(env_);
    }
  }
  ~JniUtfChars() { release(); }
  void release() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(s_, chars_);
    chars_ = nullptr;
  }
  const char* get() const { return chars_; }
  JniUtfChars(const JniUtfChars&) = delete;
  JniUtfChars& operator=(const JniUtfChars&) = delete;

 private:
  JNIEnv* env_;
  jstring s_;
  const char* chars_ = nullptr;
};

// The elements of a Java byte or int array, copied back (mode 0) on release.
template <class ArrayType, class ElementType, ElementType* (JNIEnv::*Get)(ArrayType, jboolean*),
          void (JNIEnv::*Release)(ArrayType, ElementType*, jint)>
class JniArrayElements {
 public:
  JniArrayElements(JNIEnv* env, ArrayType a) : env_(env), a_(a) {
    if (a_ != nullptr) {
      elements_ = (env_->*Get)(a_, nullptr);
      if (elements_ == nullptr) clearPendingException(env_);
    }
  }
  ~JniArrayElements() {
    if (elements_ != nullptr) (env_->*Release)(a_, elements_, 0);
  }
  ElementType* get() const { return elements_; }
  JniArrayElements(const JniArrayElements&) = delete;
  JniArrayElements& operator=(const JniArrayElements&) = delete;

 private:
  JNIEnv* env_;
  ArrayType a_;
  ElementType* elements_ = nullptr;
};

using JniByteElements = JniArrayElements<jbyteArray, jbyte, &JNIEnv::GetByteArrayElements,
                                         &JNIEnv::ReleaseByteArrayElements>;
using JniIntElements = JniArrayElements<jintArray, jint, &JNIEnv::GetIntArrayElements,
                                        &JNIEnv::ReleaseIntArrayElements>;

// Length of a Java array; -1 for null.
inline long long jniArrayLength(JNIEnv* env, jarray a) {
  return a != nullptr ? static_cast<long long>(env->GetArrayLength(a)) : -1;
}

// True when the array has at least width x height x perPixel elements, all three positive.
// Compared by division: the product of three jint sizes does not fit in 64 bits.
inline bool jniArrayHolds(JNIEnv* env, jarray a, jint width, jint height, jint perPixel) {
  const long long length = jniArrayLength(env, a);
  return length >= 0 && length / height / perPixel >= width;
}
