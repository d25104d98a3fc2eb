// The statuses the native methods of the Java class return, and the host steps behind them.
#pragma once

enum TernavoxStatus {
  TERNAVOX_OK = 0,
  TERNAVOX_BAD_ARGUMENTS = 1,             // bad arguments, or an empty threshold vector
  TERNAVOX_MODELS_UNAVAILABLE = 2,        // model files missing or not loadable
  TERNAVOX_NO_MEMORY_OR_STEP_FAILED = 3,  // out of memory, or a pipeline step failed
  TERNAVOX_JPEG_UNDECODABLE = 4,          // the JPEG decoder cannot decode the file
};
