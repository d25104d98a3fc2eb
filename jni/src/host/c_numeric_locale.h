// Numbers in the threshold texts and in the printed confidences use a decimal point whatever
// locale the host process runs under (a desktop JVM takes LC_NUMERIC from the environment;
// Android's C library always uses a point).
#pragma once

#include <locale.h>

// While it lives, the calling thread runs under the C locale; the thread's own locale is back
// when it goes. Other threads are not affected.
class CNumericLocale {
 public:
  CNumericLocale();
  ~CNumericLocale();
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t own_;
  locale_t previous_ = static_cast<locale_t>(0);
};
