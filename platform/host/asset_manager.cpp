// Assets from a directory on disk. Asset names are relative to the manager's root
// directory; like packaged assets they cannot reach outside it (no absolute names, no "..").
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "android/asset_manager.h"
#include "android/asset_manager_jni.h"
#include "pellucor_host_assets.h"

// One manager is shared by all callers that name the same directory, possibly on several threads:
// root is set before the pointer is handed out, and the counter is atomic.
struct AAssetManager {
  std::string root;
  std::atomic<int> listings{0};
};

// The whole listing is read when the directory is opened. The names handed out point into these
// strings, so the vector must not change after that.
struct AAssetDir {
  std::vector<std::string> names;
  size_t next = 0;
};

// Owns the descriptor until AAsset_close. The length is the size at opening and is not refreshed.
struct AAsset {
  int fd = -1;
  off_t length = 0;
};

namespace {

// The file-system path of an asset name, or false when the name would leave the root.
bool resolveAssetPath(const AAssetManager* mgr, const char* name, std::string* path) {
  if (mgr == nullptr || name == nullptr || name[0] == '/') return false;
  std::string result = mgr->root;
  const char* p = name;
  while (*p != '\0') {
    const char* end = std::strchr(p, '/');
    const size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    const std::string part(p, len);
    // Whole components are compared: "a..b" is an ordinary name, while "a/../b" is refused even
    // though it would stay below the root.
    if (part == "..") return false;
    // Empty and "." components are dropped, so "models//./x" becomes root + "/models/x", and an
    // empty name gives the root itself.
    if (!part.empty() && part != ".") result += "/" + part;
    p += len;
    if (*p == '/') ++p;
  }
  *path = result;
  return true;
}

// The 64-bit forms throughout: on a 32-bit build the plain ones fail on large inode numbers
// and directory offsets.
bool isRegularFile(const std::string& path) {
  struct stat64 st;
  return ::stat64(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The map is keyed by the exact spelling, so "dir" and "dir/" get separate managers with separate
// counts. The lock covers both lookup and first fill, and the unique_ptr keeps each manager's
// address fixed while the map grows.
extern "C" AAssetManager* pellucorHostAssetManager(const char* rootDirectory) {
  if (rootDirectory == nullptr) return nullptr;
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<AAssetManager>> managers;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<AAssetManager>& mgr = managers[rootDirectory];
  if (!mgr) {
    mgr.reset(new AAssetManager);
    mgr->root = rootDirectory;
  }
  return mgr.get();
}

extern "C" AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager) {
  if (env == nullptr || assetManager == nullptr) return nullptr;
  AAssetManager* mgr = nullptr;
  jclass cls = env->GetObjectClass(assetManager);
  jfieldID field = cls != nullptr ? env->GetFieldID(cls, "directory", "Ljava/lang/String;") : nullptr;
  if (field == nullptr) {
    // The failed lookup leaves a Java exception pending, which must be cleared before further JNI
    // calls.
    env->ExceptionClear();  // another kind of object: no such field
  } else {
    jstring dir = static_cast<jstring>(env->GetObjectField(assetManager, field));
    if (dir != nullptr) {
      const char* chars = env->GetStringUTFChars(dir, nullptr);
      if (chars != nullptr) {
        mgr = pellucorHostAssetManager(chars);
        // The characters can go now: the manager keeps its own copy of the name as map key and
        // root.
        env->ReleaseStringUTFChars(dir, chars);
      } else {
        env->ExceptionClear();
      }
      env->DeleteLocalRef(dir);
    }
  }
  if (cls != nullptr) env->DeleteLocalRef(cls);
  return mgr;
}

extern "C" int pellucorHostAssetListings(AAssetManager* mgr) {
  return mgr != nullptr ? mgr->listings.load() : 0;
}

extern "C" JNIEXPORT jint JNICALL Java_android_content_res_AssetManager_directoryListings(
    JNIEnv* env, jobject self) {
  return pellucorHostAssetListings(AAssetManager_fromJava(env, self));
}

extern "C" AAssetDir* AAssetManager_openDir(AAssetManager* mgr, const char* dirName) {
  std::string path;
  if (!resolveAssetPath(mgr, dirName, &path)) return nullptr;
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return nullptr;
  // Counted only once opendir has succeeded, so a missing directory does not raise the number.
  ++mgr->listings;
  std::unique_ptr<AAssetDir> dir(new AAssetDir);
  while (struct dirent64* e = ::readdir64(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Directory entries carry bare names, so the path is put in front for the check;
    // subdirectories are left out.
    if (isRegularFile(path + "/" + name)) dir->names.push_back(name);
  }
  ::closedir(d);
  // A fixed order whatever the file system's listing order.
  std::sort(dir->names.begin(), dir->names.end());
  // Ownership passes to the caller, who gives it back through AAssetDir_close.
  return dir.release();
}

extern "C" const char* AAssetDir_getNextFileName(AAssetDir* assetDir) {
  if (assetDir == nullptr || assetDir->next >= assetDir->names.size()) return nullptr;
  return assetDir->names[assetDir->next++].c_str();
}

extern "C" void AAssetDir_close(AAssetDir* assetDir) { delete assetDir; }

extern "C" AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int /*mode*/) {
  std::string path;
  if (!resolveAssetPath(mgr, filename, &path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat64 st;
  // Opening a directory read-only succeeds, hence the file type check. Where off_t has 32 bits, a
  // file above 2^31 - 1 bytes is refused because its length could not be reported.
  if (::fstat64(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > std::numeric_limits<off_t>::max()) {
    ::close(fd);
    return nullptr;
  }
  AAsset* asset = new AAsset;
  asset->fd = fd;
  asset->length = static_cast<off_t>(st.st_size);
  return asset;
}

extern "C" off_t AAsset_getLength(AAsset* asset) { return asset != nullptr ? asset->length : 0; }

extern "C" int AAsset_read(AAsset* asset, void* buf, size_t count) {
  if (asset == nullptr || (buf == nullptr && count > 0)) return -1;
  // The result is an int, so one call delivers at most INT_MAX bytes.
  if (count > INT_MAX) count = INT_MAX;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(asset->fd, static_cast<char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are reported rather than lost; -1 is returned only when the error comes
    // before the first byte.
    if (n < 0) return done > 0 ? static_cast<int>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(done);
}

extern "C" void AAsset_close(AAsset* asset) {
  if (asset == nullptr) return;
  ::close(asset->fd);
  delete asset;
}
