// Start-up: the walk over the asset directory that loads the nine model files, and the state
// it leaves.
#pragma once

#include <android/asset_manager.h>
#include <pthread.h>

#include "host/model_files.h"
#include "host/ternavox_status.h"

// Set by a successful start-up, cleared by exit.
extern unsigned char m_bInitialized;
// The start-up lock: held for the whole of each start-up.
extern pthread_mutex_t mutex;

// Loads every recognised model file of the directory, in the order the asset manager lists
// them, then checks that the model's shapes fit each other and that "threshold_pre.txt" gave
// the three values the pipeline reads. Returns TERNAVOX_OK when all nine were loaded and fit,
// TERNAVOX_MODELS_UNAVAILABLE when the directory or a recognised file cannot be opened, read or
// loaded, fewer than nine are present, or the model does not fit,
// TERNAVOX_NO_MEMORY_OR_STEP_FAILED when memory runs out.
// Takes no lock and leaves m_bInitialized alone.
int loadModelDirectory(AAssetManager* manager, const char* directory);

// The start-up status a model-file reader's result leads to: a file that cannot be read as its
// format says makes the models unavailable; a buffer that cannot be had is out of memory.
int startupStatusOf(ModelFileStatus status);
