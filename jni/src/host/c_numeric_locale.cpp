#include "host/c_numeric_locale.h"

CNumericLocale::CNumericLocale() : own_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {
  // Without the object (out of memory) numbers follow the thread's locale as before.
  if (own_ != static_cast<locale_t>(0)) previous_ = uselocale(own_);
}

CNumericLocale::~CNumericLocale() {
  if (own_ == static_cast<locale_t>(0)) return;
  uselocale(previous_);
  freelocale(own_);
}
