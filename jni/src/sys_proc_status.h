// What sysProc and its steps return. The process methods hand these on as their own status.
#pragma once

enum SysProcStatus {
  SYS_PROC_OK = 0,
  SYS_PROC_BAD_ARGUMENTS = 1,  // nothing written
  // An allocation or a pipeline step failed, the model store's shapes do not fit each other,
  // or the image is beyond the size bound.
  SYS_PROC_FAILED = 3,
};
