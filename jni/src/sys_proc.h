// The per-image pipeline: 8-bit pixels in, 39 class scores, their ranking and the face count out.
#pragma once

#include "sys_proc_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// pixels: height rows of width * channels bytes, packed (channels 1 grey or 3 B, G, R).
// Writes scores[39], aux[39] (class indices by descending score) and *faces.
// Returns a SysProcStatus: SYS_PROC_OK, SYS_PROC_BAD_ARGUMENTS (nothing written) or
// SYS_PROC_FAILED when a step or an allocation fails, the model store's shapes do not fit each
// other, or the image is beyond the size bound (more than 50 megapixels, or wider than 2560
// columns once brought to 320 rows: the bound is checked before any pixel is read). On failure
// scores and aux are unwritten; *faces is -1 when the face detection itself failed.
int sysProc(const unsigned char* pixels, int width, int height, int channels, float* scores,
            int* aux, int* faces);

#ifdef __cplusplus
}
#endif
