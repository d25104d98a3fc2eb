/* Host-only: the asset manager for a directory on disk, as AAssetManager_fromJava returns it
 * for a Java asset manager naming that directory. */
#ifndef PELLUCOR_HOST_ASSETS_H
#define PELLUCOR_HOST_ASSETS_H

#include "android/asset_manager.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One manager per directory name, alive for the rest of the process; null for null. */
AAssetManager* pellucorHostAssetManager(const char* rootDirectory);

/* How many directories have been listed (opened) through the manager. */
int pellucorHostAssetListings(AAssetManager* mgr);

#ifdef __cplusplus
}
#endif

#endif
