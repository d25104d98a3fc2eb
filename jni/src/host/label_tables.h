// The names of the 39 classes: the model class name the cat-or-dog decision inspects and
// the display label (one of 22) that the ranking, the rules and the result slots work on.
#pragma once

constexpr int kClassCount = 39;
constexpr int kLabelCount = 22;

// Display label of each class index.
extern const char* const kClasses[kClassCount];
// Model class name of each class index.
extern const char* const szCls[kClassCount];
// The 22 display labels in the order of their first class index.
extern const char* const kDisplayLabels[kLabelCount];

// Model version reported to Java.
extern "C" const char TRVX_Version[];

// Position of a class's display label in kDisplayLabels.
int displayLabelIndex(int classIndex);

// Label groups; a label is compared by its whole bytes.
bool isObjectLabel(const char* label);
bool isSceneLabel(const char* label);
bool isVehicleLabel(const char* label);
bool sameLabel(const char* a, const char* b);
