// The pipeline's class-name tables, indexed by class index (0 to 38). Built before any entry
// point runs and never changed afterwards.
#pragma once

#include <string>

// The pre-classifier's name for each class: the display label, except that classes 14, 30, 31,
// 32, 33 and 37 keep names of their own.
extern const std::string szClasses[39];

// The display label of each class.
extern const std::string kCls[39];

// The names of the pre-classifier's first two outputs.
extern const std::string simpleClasses[2];
