/*
 * Provides a JNIEnv whose function table leads to static functions working on plain C++ objects.
 * The constructor fills the table and stores the owning FakeJni in reserved0, from which the
 * functions get back to its state. Handles are pointers to Objects that the FakeJni owns until it
 * is destroyed. Elements and string characters go out as counted heap copies, and two countdowns
 * decide when a request returns null with an exception pending.
 */
#include "fake_jni.h"

#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace hosttest {

// What a handle points at. The kind tells which of the other fields carries meaning; a freshly
// made object is Plain and uses none of them.
struct FakeJni::Object {
  enum Kind { String, Bytes, Ints, Strings, AssetManager, Plain, Class } kind = Plain;
  std::string text;              // String; the directory of an AssetManager
  std::vector<jbyte> bytes;      // Bytes
  std::vector<jint> ints;        // Ints
  std::vector<Object*> elements; // Strings
  Object* ofClass = nullptr;     // Class: the object it was asked for
};

namespace {

using Object = FakeJni::Object;

// A bare cast without a check, so it suits only handles made by this file; a null handle becomes a
// null Object pointer.
Object* obj(jobject o) { return reinterpret_cast<Object*>(o); }
// One mutex shared by all FakeJni instances. It is not recursive, so code holding it must not call
// another function that takes it; make() and failing() therefore do not lock and expect the caller
// to hold it.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

}  // namespace

// The functions are static so that their addresses fit the C function table, and the struct is a
// friend of FakeJni so that they can reach its private counters.
struct FakeJniFunctions {
  static FakeJni* self(JNIEnv* env) {
    return static_cast<FakeJni*>(const_cast<void*>(env->functions->reserved0));
  }
  // Counts down to a single failure. With elementsLeft_ at 2, two requests pass and leave 0; the
  // third drops it to -1, sets the exception and fails. From then on the negative value means no
  // limit, so later requests succeed again.
  static bool failing(FakeJni* f) {
    if (f->elementsLeft_ < 0) return false;
    if (f->elementsLeft_-- > 0) return false;
    f->exception_ = true;
    return true;
  }
  static jboolean ExceptionCheck(JNIEnv* env) { return self(env)->exception_ ? JNI_TRUE : JNI_FALSE; }
  static void ExceptionClear(JNIEnv* env) { self(env)->exception_ = false; }
  // The reference calls free nothing, because objects live as long as the FakeJni; PopLocalFrame
  // can therefore hand its result back unchanged.
  static void DeleteLocalRef(JNIEnv*, jobject) {}
  static jint PushLocalFrame(JNIEnv*, jint) { return 0; }
  static jobject PopLocalFrame(JNIEnv*, jobject result) { return result; }
  static jint EnsureLocalCapacity(JNIEnv*, jint) { return 0; }

  // Makes a new Class object on each call, so two calls for the same object give different
  // handles. It remembers the object so that GetFieldID can look at its kind.
  static jclass GetObjectClass(JNIEnv* env, jobject o) {
    std::lock_guard<std::mutex> g(lock());
    Object* c = self(env)->make();
    c->kind = Object::Class;
    c->ofClass = obj(o);
    return reinterpret_cast<jclass>(c);
  }
  // Only the String field "directory" of an asset manager is found. Its ID is merely a non-null
  // marker, as there is no second field to tell it from.
  static jfieldID GetFieldID(JNIEnv* env, jclass c, const char* name, const char* sig) {
    Object* of = obj(c)->ofClass;
    if (of != nullptr && of->kind == Object::AssetManager && std::strcmp(name, "directory") == 0 &&
        std::strcmp(sig, "Ljava/lang/String;") == 0)
      return reinterpret_cast<jfieldID>(1);
    self(env)->exception_ = true;  // NoSuchFieldError
    return nullptr;
  }
  // Ignores the field ID and wraps the object's text in a new String, so a caller should have got
  // its ID from GetFieldID first.
  static jobject GetObjectField(JNIEnv* env, jobject o, jfieldID) {
    std::lock_guard<std::mutex> g(lock());
    Object* s = self(env)->make();
    s->kind = Object::String;
    s->text = obj(o)->text;
    return reinterpret_cast<jobject>(s);
  }

  static const char* GetStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
    std::lock_guard<std::mutex> g(lock());
    FakeJni* f = self(env);
    // String characters and array elements share this countdown, so a planned failure hits
    // whichever request comes next.
    if (failing(f)) return nullptr;
    if (isCopy != nullptr) *isCopy = JNI_TRUE;
    const std::string& t = obj(s)->text;
    // The extra byte holds the terminating zero that C callers rely on.
    char* copy = new char[t.size() + 1];
    std::memcpy(copy, t.c_str(), t.size() + 1);
    ++f->outstanding_;
    return copy;
  }
  static void ReleaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
    std::lock_guard<std::mutex> g(lock());
    delete[] chars;
    --self(env)->outstanding_;
  }
  static jstring NewStringUTF(JNIEnv* env, const char* chars) {
    std::lock_guard<std::mutex> g(lock());
    FakeJni* f = self(env);
    // Unlike the element countdown, this one stays at 0, so once the allowance is used up each
    // further call fails. The initial -1 means no limit.
    if (f->newStringsLeft_ == 0) {
      f->exception_ = true;  // OutOfMemoryError
      return nullptr;
    }
    if (f->newStringsLeft_ > 0) --f->newStringsLeft_;
    ++f->newStrings_;
    Object* s = f->make();
    s->kind = Object::String;
    s->text = chars;
    return reinterpret_cast<jstring>(s);
  }

  static jsize GetArrayLength(JNIEnv*, jarray a) {
    Object* o = obj(a);
    switch (o->kind) {
      case Object::Bytes: return static_cast<jsize>(o->bytes.size());
      case Object::Ints: return static_cast<jsize>(o->ints.size());
      case Object::Strings: return static_cast<jsize>(o->elements.size());
      default: return 0;
    }
  }
  // Elements are handed out as copies, as a JVM may do, so a missing release loses the write;
  // each copy is a heap block of exactly the array's length, so the address sanitizer reports
  // a read or write one element past it.
  template <class T>
  static T* getElements(JNIEnv* env, const std::vector<T>& v) {
    std::lock_guard<std::mutex> g(lock());
    FakeJni* f = self(env);
    ++f->elementRequests_;
    if (failing(f)) return nullptr;
    T* copy = new T[v.size()];
    std::copy(v.begin(), v.end(), copy);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps one addressable byte in an empty block: that byte too is off limits.
    if (v.empty()) __asan_poison_memory_region(copy, 1);
#endif
    ++f->outstanding_;
    return copy;
  }
  template <class T>
  static void releaseElements(JNIEnv* env, std::vector<T>& v, T* elements, jint mode) {
    // Mode 0 copies back and frees, JNI_COMMIT copies back but keeps the block and its count, and
    // JNI_ABORT frees without copying. The length is taken from the vector, so the elements must
    // come from this same array.
    std::lock_guard<std::mutex> g(lock());
    if (mode != JNI_ABORT) std::copy(elements, elements + v.size(), v.begin());
    if (mode != JNI_COMMIT) {
#if defined(__SANITIZE_ADDRESS__)
      if (v.empty()) __asan_unpoison_memory_region(elements, 1);
#endif
      delete[] elements;
      --self(env)->outstanding_;
    }
  }
  static jbyte* GetByteArrayElements(JNIEnv* env, jbyteArray a, jboolean*) {
    return getElements(env, obj(a)->bytes);
  }
  static void ReleaseByteArrayElements(JNIEnv* env, jbyteArray a, jbyte* e, jint mode) {
    releaseElements(env, obj(a)->bytes, e, mode);
  }
  static jint* GetIntArrayElements(JNIEnv* env, jintArray a, jboolean*) {
    return getElements(env, obj(a)->ints);
  }
  static void ReleaseIntArrayElements(JNIEnv* env, jintArray a, jint* e, jint mode) {
    releaseElements(env, obj(a)->ints, e, mode);
  }
  static void SetObjectArrayElement(JNIEnv*, jobjectArray a, jsize i, jobject v) {
    std::lock_guard<std::mutex> g(lock());
    // at() throws a C++ exception for a bad index instead of leaving a Java one pending; a
    // negative index becomes a huge size_t and throws too.
    obj(a)->elements.at(static_cast<size_t>(i)) = obj(v);
  }
  static jobject GetObjectArrayElement(JNIEnv*, jobjectArray a, jsize i) {
    return reinterpret_cast<jobject>(obj(a)->elements.at(static_cast<size_t>(i)));
  }
};

FakeJni::FakeJni() {
  // Entries not assigned below stay null, so a native method that calls any other JNI function
  // crashes at that call. Supporting another function takes both an implementation and an
  // assignment here.
  std::memset(&table_, 0, sizeof table_);
  table_.reserved0 = this;
  using F = FakeJniFunctions;
  table_.ExceptionCheck = F::ExceptionCheck;
  table_.ExceptionClear = F::ExceptionClear;
  table_.DeleteLocalRef = F::DeleteLocalRef;
  table_.PushLocalFrame = F::PushLocalFrame;
  table_.PopLocalFrame = F::PopLocalFrame;
  table_.EnsureLocalCapacity = F::EnsureLocalCapacity;
  table_.GetObjectClass = F::GetObjectClass;
  table_.GetFieldID = F::GetFieldID;
  table_.GetObjectField = F::GetObjectField;
  table_.GetStringUTFChars = F::GetStringUTFChars;
  table_.ReleaseStringUTFChars = F::ReleaseStringUTFChars;
  table_.NewStringUTF = F::NewStringUTF;
  table_.GetArrayLength = F::GetArrayLength;
  table_.GetByteArrayElements = F::GetByteArrayElements;
  table_.ReleaseByteArrayElements = F::ReleaseByteArrayElements;
  table_.GetIntArrayElements = F::GetIntArrayElements;
  table_.ReleaseIntArrayElements = F::ReleaseIntArrayElements;
  table_.SetObjectArrayElement = F::SetObjectArrayElement;
  table_.GetObjectArrayElement = F::GetObjectArrayElement;
  // env_ points into this object and reserved0 points back at it, so the object has to stay at its
  // address.
  env_.functions = &table_;
}

// Defined here because destroying the owned Objects needs their complete type, which the header
// only declares.
FakeJni::~FakeJni() = default;

// The caller holds the lock. The returned pointer stays valid as more objects are added, since
// each Object has its own heap block.
FakeJni::Object* FakeJni::make() {
  objects_.push_back(std::make_unique<Object>());
  return objects_.back().get();
}

jstring FakeJni::string(const std::string& s) {
  std::lock_guard<std::mutex> g(lock());
  Object* o = make();
  o->kind = Object::String;
  o->text = s;
  return reinterpret_cast<jstring>(o);
}

jbyteArray FakeJni::bytes(const std::vector<unsigned char>& b) {
  std::lock_guard<std::mutex> g(lock());
  Object* o = make();
  o->kind = Object::Bytes;
  // Values above 127 turn negative as jbyte, 255 becoming -1; bytesOf() turns them back.
  o->bytes.assign(b.begin(), b.end());
  return reinterpret_cast<jbyteArray>(o);
}

jintArray FakeJni::ints(const std::vector<int32_t>& v) {
  std::lock_guard<std::mutex> g(lock());
  Object* o = make();
  o->kind = Object::Ints;
  o->ints.assign(v.begin(), v.end());
  return reinterpret_cast<jintArray>(o);
}

jobjectArray FakeJni::stringArray(size_t n) {
  std::lock_guard<std::mutex> g(lock());
  Object* o = make();
  o->kind = Object::Strings;
  // Elements start as null, which lets a test tell untouched entries from written ones.
  o->elements.assign(n, nullptr);
  return reinterpret_cast<jobjectArray>(o);
}

jobject FakeJni::assetManager(const std::string& directory) {
  std::lock_guard<std::mutex> g(lock());
  Object* o = make();
  o->kind = Object::AssetManager;
  o->text = directory;
  return reinterpret_cast<jobject>(o);
}

jobject FakeJni::plainObject() {
  std::lock_guard<std::mutex> g(lock());
  // The object keeps the kind Plain, so asking its class for a field fails with an exception
  // pending.
  return reinterpret_cast<jobject>(make());
}

// Reads without the lock, so no other thread may be writing to the array at that time.
std::vector<unsigned char> FakeJni::bytesOf(jbyteArray a) const {
  const Object* o = obj(a);
  return std::vector<unsigned char>(o->bytes.begin(), o->bytes.end());
}

std::vector<std::string> FakeJni::stringsOf(jobjectArray a) const {
  std::vector<std::string> out;
  for (const Object* e : obj(a)->elements) out.push_back(e != nullptr ? e->text : "<null>");
  return out;
}

}  // namespace hosttest
