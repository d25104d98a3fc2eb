#include "fake_jni.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using hosttest::FakeJni;

#if defined(__SANITIZE_ADDRESS__)
// Every byte of the block is addressable and the byte right after it is not.
void expectExactBlock(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  EXPECT_EQ(__asan_region_is_poisoned(const_cast<char*>(c), bytes), nullptr) << bytes;
  EXPECT_TRUE(__asan_address_is_poisoned(c + bytes)) << bytes;
}
#endif

// What lets the address sanitizer see a native method touch one element past its array.
TEST(FakeJni, ElementsEndWhereTheArrayEnds) {
#if defined(__SANITIZE_ADDRESS__)
  FakeJni jni;
  JNIEnv* env = jni.env();
  for (size_t n : {0u, 1u, 7u, 4096u}) {
    jbyteArray bytes = jni.bytes(n, 3);
    jbyte* b = env->GetByteArrayElements(bytes, nullptr);
    ASSERT_NE(b, nullptr);
    expectExactBlock(b, n);
    env->ReleaseByteArrayElements(bytes, b, 0);
    jintArray ints = jni.ints(std::vector<int32_t>(n, 5));
    jint* i = env->GetIntArrayElements(ints, nullptr);
    ASSERT_NE(i, nullptr);
    expectExactBlock(i, n * sizeof(jint));
    env->ReleaseIntArrayElements(ints, i, 0);
  }
  EXPECT_EQ(jni.outstanding(), 0);
#else
  GTEST_SKIP() << "only the address sanitizer knows where a block ends";
#endif
}

}  // namespace
