/* Host stand-in for the asset manager interface the library reads its model files through:
 * a directory on disk in place of the application's packaged assets. */
#ifndef PELLUCOR_HOST_ANDROID_ASSET_MANAGER_H
#define PELLUCOR_HOST_ANDROID_ASSET_MANAGER_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AAssetManager AAssetManager;
typedef struct AAssetDir AAssetDir;
typedef struct AAsset AAsset;

enum {
  AASSET_MODE_UNKNOWN = 0,
  AASSET_MODE_RANDOM = 1,
  AASSET_MODE_STREAMING = 2,
  AASSET_MODE_BUFFER = 3
};

/* The regular files of an asset directory, in byte order of their names; null when the
 * directory does not exist. */
AAssetDir* AAssetManager_openDir(AAssetManager* mgr, const char* dirName);
/* The next file name, or null after the last; valid until the next call or the close. */
const char* AAssetDir_getNextFileName(AAssetDir* assetDir);
void AAssetDir_close(AAssetDir* assetDir);

/* Opens "dir/name"; null when it does not exist or names no regular file. */
AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int mode);
off_t AAsset_getLength(AAsset* asset);
/* Reads up to count bytes; the number read, 0 at the end, negative on an error. */
int AAsset_read(AAsset* asset, void* buf, size_t count);
void AAsset_close(AAsset* asset);

#ifdef __cplusplus
}
#endif

#endif
