/*
 * Builds the result slots from two ranking passes. decidePetType settles cat or dog from the pet
 * scores; MakeFormat then fills the slots with first-pass scores, and ImproveAccuracy, which
 * relies on those labels and values, overwrites some with second-pass scores, ranks the slots and
 * converts them to confidences. Slots keep their places and only index is reordered.
 */
#include "host/result_slots.h"

#include <cmath>

#include "host/label_tables.h"
#include "host/ranking.h"

namespace {

constexpr float kSentinel = -100.0f;
constexpr int kCatBody = 3, kDogBody = 6, kCatHead = 27, kDogHead = 28;

}  // namespace

int decidePetType(const float* scores, const int* ranking, int count,
                  const std::vector<float>& confidence, int* petType) {
  if (confidence.size() < 4) return TERNAVOX_BAD_ARGUMENTS;
  const float* c = confidence.data();
  const float* s = scores;
  *petType = kPetUndecided;
  for (int i = 0; i < count; ++i) {
    const int k = ranking[i];
    if (!sameLabel(kClasses[k], "pet")) continue;
    const float x = s[k];
    // Cat needs both dog scores below their thresholds, and dog needs both cat scores below
    // theirs; when both animals pass, the type stays undecided.
    const bool noDog = s[kDogBody] < c[2] && s[kDogHead] < c[3];
    const bool noCat = s[kCatBody] < c[0] && s[kCatHead] < c[1];
    if (sameLabel(szCls[k], "cat_body") && x > c[0] && noDog) *petType = kPetCat;
    if (sameLabel(szCls[k], "cat_head") && x > c[1] && noDog) *petType = kPetCat;
    if (sameLabel(szCls[k], "dog_body") && x > c[2] && noCat) *petType = kPetDog;
    if (sameLabel(szCls[k], "dog_head") && x > c[3] && noCat) *petType = kPetDog;
    // Only the best-ranked pet entry is examined.
    break;
  }
  return TERNAVOX_OK;
}

void MakeFormat(std::string* labels, float* values, int* index, float* scores, int* ranking,
                int petType, int count) {
  static const char* const kExtra[4] = {"cat", "dog", "scenery", "vehicle"};
  // With count 22 these are slots 22 to 25, so the arrays need count + 4 elements.
  for (int j = 0; j < 4; ++j) {
    labels[count + j] = kExtra[j];
    values[count + j] = kSentinel;
    index[count + j] = count + j;
  }
  float sceneMax = kSentinel, vehicleMax = kSentinel;
  for (int i = 0; i < count; ++i) {
    const int k = ranking[i];
    const char* label = kClasses[k];
    const float x = scores[k];
    if (sameLabel(label, "pet")) {
      if (petType == kPetCat) values[count] = x;
      if (petType == kPetDog) values[count + 1] = x;
    } else if (isSceneLabel(label)) {
      if (sceneMax < x) sceneMax = x;
    } else if (isVehicleLabel(label)) {
      if (vehicleMax < x) vehicleMax = x;
    }
    values[i] = x;
    labels[i] = label;
    index[i] = i;
  }
  values[count + 2] = sceneMax;
  values[count + 3] = vehicleMax;
}

void ImproveAccuracy(std::string* labels, float* values, int* index, float* scores2,
                     int* ranking2, int petType, int count) {
  for (int i = 0; i < count; ++i) {
    const int k = ranking2[i];
    const char* label = kClasses[k];
    if (isSceneLabel(label) || isVehicleLabel(label)) {
      // The second pass may rank the labels differently, so the slot is found by its label instead
      // of its position.
      for (int j = 0; j < count; ++j)
        if (labels[j] == label) values[j] = scores2[k];
    } else if (sameLabel(label, "pet")) {
      if (petType == kPetCat) values[count] = scores2[k];
      if (petType == kPetDog) values[count + 1] = scores2[k];
      if (petType == kPetUndecided) values[count] = values[count + 1] = kSentinel;
    }
  }
  // Ranked on the scores before conversion: afterwards 6 and 8 would both be 1, and -100 would
  // give 0, ahead of the -0.2 of a score of -7.
  sortScores2(values, index, count + 4);
  for (int j = 0; j < count + 4; ++j) values[j] = confidenceOfScore(values[j]);
}

float confidenceOfScore(float score) {
  if (score <= kSentinel || std::isnan(score)) return 0.0f;
  // The sum is rounded to single precision before the single-precision 0.1 scales it.
  const float sum = score + 5.0f;
  // A score of 2.5 gives 0.75; 10 gives 1.5, which is capped to 1.
  const float confidence = sum * 0.1f;
  return confidence > 1.0f ? 1.0f : confidence;
}
