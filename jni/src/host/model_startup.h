// Start-up: the walk over the asset directory that loads the nine model files, and the state
// it leaves.
#pragma once

#include <android/asset_manager.h>
#include <pthread.h>

// Set by a successful start-up, cleared by exit.
extern unsigned char m_bInitialized;
// The start-up lock: held for the whole of each start-up.
extern pthread_mutex_t mutex;

// Loads every recognised model file of the directory, in the order the asset manager lists
// them, then checks that the model's shapes fit each other and that "threshold_pre.txt" gave
// the three values the pipeline reads. Returns 0 when all nine were loaded and fit, 2 when the
// directory or a recognised file cannot be opened, read or loaded, fewer than nine are
// present, or the model does not fit, 3 when memory runs out.
// Takes no lock and leaves m_bInitialized alone.
int loadModelDirectory(AAssetManager* manager, const char* directory);
