// A small JNI environment for driving the native methods from C++ without a JVM: strings,
// byte, int and String arrays, and the host asset manager object. It counts what is obtained
// and released, and can make the next element or string request fail as an out-of-memory
// JVM would (null, with an exception pending).
#pragma once

#include <jni.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

class FakeJni {
 public:
  FakeJni();
  ~FakeJni();
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JNIEnv* env() { return &env_; }

  jstring string(const std::string& s);
  jbyteArray bytes(const std::vector<unsigned char>& b);
  jbyteArray bytes(size_t n, unsigned char fill = 0) { return bytes(std::vector<unsigned char>(n, fill)); }
  jintArray ints(const std::vector<int32_t>& v);
  jobjectArray stringArray(size_t n);
  // The host's android.content.res.AssetManager naming a directory.
  jobject assetManager(const std::string& directory);
  // Any other object (it has no directory field).
  jobject plainObject();

  std::vector<unsigned char> bytesOf(jbyteArray a) const;
  // The elements of a String array; "<null>" for a null element.
  std::vector<std::string> stringsOf(jobjectArray a) const;

  // The next Get...Elements or GetStringUTFChars call fails, or the one after n more successes.
  void failNextElements() { failElementsAfter(0); }
  void failElementsAfter(int n) { elementsLeft_ = n; }
  // NewStringUTF fails after this many more successes.
  void failNewStringAfter(int n) { newStringsLeft_ = n; }

  // Elements and string characters obtained and not yet released.
  int outstanding() const { return outstanding_; }
  // Get...Elements calls on arrays, failed ones included.
  int elementRequests() const { return elementRequests_; }
  bool exceptionPending() const { return exception_; }
  int newStrings() const { return newStrings_; }

  struct Object;

 private:
  friend struct FakeJniFunctions;
  Object* make();

  JNINativeInterface_ table_;
  JNIEnv env_;
  std::deque<std::unique_ptr<Object>> objects_;
  int elementsLeft_ = -1;
  int newStringsLeft_ = -1;
  int outstanding_ = 0;
  int elementRequests_ = 0;
  int newStrings_ = 0;
  bool exception_ = false;
};

}  // namespace hosttest
