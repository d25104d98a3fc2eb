/*
 * Holds the label tables and the lookups on them. A class index selects the same class in kClasses
 * and szCls: the first gives the shared display label, the second a finer name. Comparisons
 * elsewhere work on the display label, so classes with the same label are treated alike.
 */
#include "host/label_tables.h"

#include <cstring>

// Entry order must match szCls: index 37 is signage there and document here.
const char* const kClasses[kClassCount] = {
    "coast",      "bike",        "car",      "pet",      "desert",   "document",  "pet",
    "flower",     "food",        "forest",   "mountain", "nightscene", "opencountry", "person",
    "building",   "snow",        "street",   "sunset",   "person",   "person",    "person",
    "person",     "person",      "person",   "waterfall", "food",    "food",      "pet",
    "pet",        "bike",        "building", "building", "food",     "food",      "aeroplane",
    "train",      "boat",        "document", "cityoverlook",
};

const char* const szCls[kClassCount] = {
    "coast",       "bike",         "car",          "cat_body",   "desert",     "document",
    "dog_body",    "flower",       "food_part1",   "forest",     "mountain",   "nightscene",
    "opencountry", "environment",  "skyscraper",   "snow",       "street",     "sunset",
    "lean-45",     "lean+45",      "lying",        "mugshot",    "uprightupper", "uprightwhole",
    "waterfall",   "food_part2",   "food_part3",   "cat_head",   "dog_head",   "motorbike",
    "castle",      "palace",       "fruitveg",     "drink",      "aeroplane",  "train",
    "boat",        "signage",      "cityoverlook",
};

// Each display label once; the position is what displayLabelIndex returns.
const char* const kDisplayLabels[kLabelCount] = {
    "coast",  "bike",       "car",         "pet",    "desert",   "document", "flower", "food",
    "forest", "mountain",   "nightscene",  "opencountry", "person", "building", "snow", "street",
    "sunset", "waterfall",  "aeroplane",   "train",  "boat",     "cityoverlook",
};

// A const array at namespace scope would have internal linkage by default; extern "C" makes the
// symbol external and unmangled.
extern "C" const char TRVX_Version[] = "1.5.1";

namespace {

// Object and scene labels share no entry and together cover kDisplayLabels, so a new label belongs
// in exactly one of the two.
const char* const kObjectLabels[] = {"bike", "car",      "pet",       "person", "flower",
                                     "food", "document", "aeroplane", "train",  "boat"};
const char* const kSceneLabels[] = {"coast",       "desert",   "forest", "mountain",
                                    "nightscene",  "opencountry", "building", "snow",
                                    "street",      "sunset",   "waterfall", "cityoverlook"};
// A subset of the object labels.
const char* const kVehicleLabels[] = {"car", "bike", "aeroplane", "train", "boat"};

// N is deduced from the array, so a group can grow without a separate count.
template <size_t N>
bool inGroup(const char* label, const char* const (&group)[N]) {
  for (const char* g : group)
    if (sameLabel(label, g)) return true;
  return false;
}

}  // namespace

// Compares characters, not addresses, so neither argument may be null.
bool sameLabel(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Goes through the label text: class 28 (dog_head) has the label pet, which stands at 3. The -1 is
// for a class label missing from kDisplayLabels.
int displayLabelIndex(int classIndex) {
  for (int i = 0; i < kLabelCount; ++i)
    if (sameLabel(kClasses[classIndex], kDisplayLabels[i])) return i;
  return -1;
}

bool isObjectLabel(const char* label) { return inGroup(label, kObjectLabels); }
bool isSceneLabel(const char* label) { return inGroup(label, kSceneLabels); }
bool isVehicleLabel(const char* label) { return inGroup(label, kVehicleLabels); }
