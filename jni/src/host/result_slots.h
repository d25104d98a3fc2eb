// The 26 result slots of a process call: the 22 display labels, "cat", "dog", "scenery"
// and "vehicle", filled from the first ranking pass, updated from the second, then ranked
// and turned into confidences.
#pragma once

#include <string>
#include <vector>

#include "host/ternavox_status.h"

constexpr int kSlotCount = 26;

enum PetType { kPetCat = 0, kPetDog = 1, kPetUndecided = 2 };

// Cat or dog from the first pass's pet entry (ranking holds count entries) and the four
// pet thresholds (cat_body, cat_head, dog_body, dog_head). Returns TERNAVOX_OK and sets
// *petType, or TERNAVOX_BAD_ARGUMENTS when fewer than four thresholds are given.
int decidePetType(const float* scores, const int* ranking, int count,
                  const std::vector<float>& confidence, int* petType);

// Fills the slots from the first pass; index[j] = j.
void MakeFormat(std::string* labels, float* values, int* index, float* scores, int* ranking,
                int petType, int count);

// Takes the second-pass scores of the scene labels, the vehicle labels and the decided pet
// slot, orders the slots into index and turns every value into its confidence.
void ImproveAccuracy(std::string* labels, float* values, int* index, float* scores2,
                     int* ranking2, int petType, int count);

// 0 for the sentinel (or below) and NaN, else (score + 5) * 0.1 in single precision,
// capped at 1 and not bounded below.
float confidenceOfScore(float score);
