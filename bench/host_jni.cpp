// The library as the application calls it: the native methods invoked from a JVM embedded in
// this process, against the pipeline alone, on the reference-size fixture model. The JVM loads
// the built libPellucor.so; sysProc is taken from that same library, so both use one model
// store. Paths are found from this program's place in the build tree (bench/ beside
// libPellucor.so and java/classes).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/model_directory.h"
#include "host/test_jpeg.h"  // tests/host

namespace {

using SysProc = int (*)(const unsigned char*, int, int, int, float*, int*, int*);

// Strips the program name and then its directory from the path of the running executable:
// /b/bench/prog becomes /b/bench and then /b. If the link cannot be read it returns ".", so later
// paths resolve against the current directory.
std::string buildDir() {
  char exe[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length n.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));     // bench/
  return path.substr(0, path.rfind('/'));     // the build directory
}

// JAVA_HOME wins when it is set. Otherwise the links behind /usr/bin/java are resolved and the
// last two path components cut off, so /usr/lib/jvm/x/bin/java gives /usr/lib/jvm/x. The fixed
// path is the last resort.
std::string javaHome() {
  if (const char* home = std::getenv("JAVA_HOME")) return home;
  char real[4096];
  if (::realpath("/usr/bin/java", real) != nullptr) {
    std::string p(real);  // <home>/bin/java
    p = p.substr(0, p.rfind('/'));
    return p.substr(0, p.rfind('/'));
  }
  return "/usr/lib/jvm/default-java";
}

// Copy of the harness's scratch path for fail(), which ends the process while the constructor is
// still running. A Harness that was never fully constructed gets no destructor call, so fail() has
// to remove the directory itself.
std::string gScratch;

// Does not return, so callers carry on without a null check of their own. The error_code overload
// keeps a failed removal from throwing before the exit.
void fail(const char* what) {
  std::fprintf(stderr, "bench_host_jni: %s\n", what);
  std::error_code ignored;
  if (!gScratch.empty()) std::filesystem::remove_all(gScratch, ignored);
  std::exit(1);
}

// One JVM, the library, a generated model directory and test images, for the whole run.
struct Harness {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jclass ternavox = nullptr;
  jmethodID init = nullptr, exit = nullptr, process = nullptr, processJpeg = nullptr;
  jobject assets = nullptr;
  jstring modelsName = nullptr;
  // Looked up with dlsym and may stay null; only the benchmark that calls it checks, so the others
  // can still run.
  SysProc sysProc = nullptr;
  std::string scratch;
  std::string jpeg640, jpeg4000;

  // The order matters: the JVM must exist before any class lookup, the library must be loaded
  // before a native method is called, and the model files must be written before VQInit reads
  // them.
  Harness() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/pellucor-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) fail("cannot create a scratch directory");
    scratch = gScratch = dir;
    const std::string build = buildDir();
    const std::string jvmPath = javaHome() + "/lib/server/libjvm.so";
    // RTLD_GLOBAL makes the JVM's symbols available to libraries loaded after it.
    void* jvmLib = ::dlopen(jvmPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (jvmLib == nullptr) fail("cannot load libjvm.so");
    using CreateVm = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateVm>(::dlsym(jvmLib, "JNI_CreateJavaVM"));
    if (create == nullptr) fail("no JNI_CreateJavaVM");
    std::string classPath = "-Djava.class.path=" + build + "/java/classes";
    JavaVMOption options[1];
    // The option points into classPath, which therefore has to outlive the create call below.
    options[0].optionString = const_cast<char*>(classPath.c_str());
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 1;
    args.options = options;
    // With JNI_FALSE, an option the JVM does not know makes creation fail instead of being dropped
    // silently.
    args.ignoreUnrecognized = JNI_FALSE;
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) fail("cannot create the JVM");

    const std::string library = build + "/libPellucor.so";
    jclass loader = env->FindClass("com/tarvane/pellucor/hosttest/LibraryLoader");
    jmethodID load = loader != nullptr ? env->GetStaticMethodID(loader, "load", "(Ljava/lang/String;)V") : nullptr;
    if (load == nullptr) fail("no LibraryLoader class");
    // The load goes through Java code because the JVM searches for native methods only in
    // libraries it loaded itself; a plain dlopen here would leave them unresolved.
    env->CallStaticVoidMethod(loader, load, env->NewStringUTF(library.c_str()));
    if (env->ExceptionCheck()) fail("the library cannot be loaded");
    // RTLD_NOLOAD gives a handle only if the library is already resident. It can't bring in a
    // second copy with a separate model store, and null means the Java load did not map this path.
    void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) fail("libPellucor.so not loaded");
    sysProc = reinterpret_cast<SysProc>(::dlsym(lib, "sysProc"));

    // Global references stay valid across all benchmarks, unlike local ones. NewGlobalRef passes a
    // null on as null, so the check below also catches a class that was not found.
    ternavox = static_cast<jclass>(env->NewGlobalRef(
        env->FindClass("com/tarvane/android/vision/imageclassification/Ternavox")));
    if (ternavox == nullptr) fail("no Ternavox class");
    init = env->GetStaticMethodID(ternavox, "VQInit", "(Landroid/content/res/AssetManager;Ljava/lang/String;)I");
    exit = env->GetStaticMethodID(ternavox, "VQExit", "()I");
    process = env->GetStaticMethodID(ternavox, "VQProcess", "([BIII[Ljava/lang/String;)I");
    processJpeg = env->GetStaticMethodID(ternavox, "VQProcessJpeg", "([Ljava/lang/String;Ljava/lang/String;)I");
    if (init == nullptr || exit == nullptr || process == nullptr || processJpeg == nullptr)
      fail("missing native methods");

    // The models go into a "models" directory under the scratch path. The AssetManager is then
    // built on the scratch path and VQInit gets only the name "models", so the two names must
    // agree.
    fixture::writeModelDirectory(scratch + "/models", fixture::referenceSizeOptions());
    jclass assetClass = env->FindClass("android/content/res/AssetManager");
    jmethodID ctor = env->GetMethodID(assetClass, "<init>", "(Ljava/lang/String;)V");
    assets = env->NewGlobalRef(env->NewObject(assetClass, ctor, env->NewStringUTF(scratch.c_str())));
    modelsName = static_cast<jstring>(env->NewGlobalRef(env->NewStringUTF("models")));
    if (env->CallStaticIntMethod(ternavox, init, assets, modelsName) != 0 || env->ExceptionCheck())
      fail("VQInit failed");

    jpeg640 = writeJpeg(640, 480, "640.jpg");
    jpeg4000 = writeJpeg(4000, 3000, "4000.jpg");
  }

  std::string writeJpeg(int w, int h, const char* name) {
    const std::vector<unsigned char> jpeg =
        hosttest::encodeJpeg(hosttest::patternImage(w, h, 3), w, h, 3, 90);
    const std::string path = scratch + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // The null test comes first, so fwrite never sees a failed open; a short write counts as a
    // failure too.
    if (f == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) fail("cannot write a JPEG");
    std::fclose(f);
    return path;
  }

  ~Harness() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }

  // Returns a new local reference to 52 null strings; the caller deletes it.
  jobjectArray resultArray() {
    return env->NewObjectArray(52, env->FindClass("java/lang/String"), nullptr);
  }
};

// Built on first use, kept to the end of the run (a JVM cannot be created twice).
Harness& harness() {
  // Benchmarks call this before their timing loop, so the JVM start and model generation in the
  // first call are not measured.
  static Harness h;
  return h;
}

void BM_SysProc640x480(benchmark::State& state) {
  Harness& h = harness();
  const std::vector<unsigned char> px = hosttest::patternImage(640, 480, 1);
  float scores[39];
  int aux[39], faces = 0;
  // A benchmark skipped before its loop runs no iterations, so the null pointer is not called.
  if (h.sysProc == nullptr) state.SkipWithError("no sysProc in the library");
  for (auto _ : state)
    if (h.sysProc(px.data(), 640, 480, 1, scores, aux, &faces) != 0) state.SkipWithError("sysProc");
}
BENCHMARK(BM_SysProc640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same image and arguments as BM_SysProc640x480, so the gap between the two results is
// the cost of going through the native method.
void BM_VQProcess640x480(benchmark::State& state) {
  Harness& h = harness();
  const std::vector<unsigned char> px = hosttest::patternImage(640, 480, 1);
  jbyteArray pixels = h.env->NewByteArray(640 * 480);
  // The pixels are copied into the Java array once, outside the timing. jbyte is signed, but the
  // cast leaves the bits unchanged.
  h.env->SetByteArrayRegion(pixels, 0, 640 * 480, reinterpret_cast<const jbyte*>(px.data()));
  jobjectArray result = h.resultArray();
  for (auto _ : state)
    if (h.env->CallStaticIntMethod(h.ternavox, h.process, pixels, 640, 480, 1, result) != 0)
      state.SkipWithError("VQProcess");
  // This thread never returns into Java, which would free local references, and the function may
  // be run several times; without these deletes the references would pile up.
  h.env->DeleteLocalRef(pixels);
  h.env->DeleteLocalRef(result);
}
BENCHMARK(BM_VQProcess640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shared body of the two JPEG benchmarks. VQProcessJpeg takes the result array first and the path
// second, while VQProcess takes its result array last.
void jpegBenchmark(benchmark::State& state, const std::string& path) {
  Harness& h = harness();
  jstring p = h.env->NewStringUTF(path.c_str());
  jobjectArray result = h.resultArray();
  for (auto _ : state)
    if (h.env->CallStaticIntMethod(h.ternavox, h.processJpeg, result, p) != 0)
      state.SkipWithError("VQProcessJpeg");
  h.env->DeleteLocalRef(p);
  h.env->DeleteLocalRef(result);
}
void BM_VQProcessJpeg640x480(benchmark::State& state) { jpegBenchmark(state, harness().jpeg640); }
void BM_VQProcessJpeg4000x3000(benchmark::State& state) { jpegBenchmark(state, harness().jpeg4000); }
BENCHMARK(BM_VQProcessJpeg640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VQProcessJpeg4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up on the reference-size directory (K = D = 64); the exit between runs is not timed.
void BM_VQInit(benchmark::State& state) {
  Harness& h = harness();
  for (auto _ : state) {
    state.PauseTiming();
    // The first pass releases the model that the harness loaded. Each pass ends with VQInit, so
    // the store is filled again for whatever runs next.
    if (h.env->CallStaticIntMethod(h.ternavox, h.exit) != 0 || h.env->ExceptionCheck())
      state.SkipWithError("VQExit");
    state.ResumeTiming();
    if (h.env->CallStaticIntMethod(h.ternavox, h.init, h.assets, h.modelsName) != 0)
      state.SkipWithError("VQInit");
  }
}
BENCHMARK(BM_VQInit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
