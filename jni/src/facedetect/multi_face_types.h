// Records shared by the face detector, its view cascades and its callers.
#pragma once

#include <cstdint>

// One face or candidate, in pixels of the detector's input image. right and bottom lie one
// past the box; count is the number of candidates merged into it, view 0, 1 or 2.
struct MultiFace_detection_data_struct {
  int left;
  int top;
  int right;
  int bottom;
  int score;
  int count;
  int view;
};

// Seven settings of one view.
struct multi_face_detect_view_parameters {
  int startScale;     // first scale index
  int endScale;       // end scale index (exclusive)
  int minMergeCount;  // fewest merged candidates for a face
  int minScore;       // lowest score for a face
  int coarseStages;   // stages tested on the coarse grid
  int stepX;          // horizontal step of the coarse grid
  int stepY;          // vertical step of the coarse grid
};

// 21 int32: seven per view for views 0, 1 and 2 in turn.
struct multi_face_detect_parameters {
  multi_face_detect_view_parameters view[3];
};

// A box by value; right and bottom lie one past it.
struct multiFace_myRect {
  int left;
  int top;
  int right;
  int bottom;
};

// One entry of the 24-entry scale table (entry 3 * octave + step).
struct MultiFace_deflate_sample_data {
  int nScaleFactor;   // 1 << octave
  int nOctave;        // 0 to 7
  float fStepFactor;  // 1, 1.25992 or its square, as floats
  float fScale;       // (float)(1 << octave) * fStepFactor
};

// A weak classifier as stored in the model blob (274 bytes, read in place): nine point
// indices into the 3 x 16 x 16 window (point 0 first), then 256 scores by 8-bit code.
struct MultiFace_fastadaboost_feature_train_detect_param_one_block_small_size {
  uint16_t nPointIndex[9];
  int8_t nScore[256];
};
static_assert(sizeof(MultiFace_fastadaboost_feature_train_detect_param_one_block_small_size) == 274,
              "weak classifier records are packed at 274 bytes in the blob");

// A stage in memory: its records stay in the blob.
struct FDZQM16_fast_face_level_detect_model_one_block_small_size {
  int nFeatureCount;
  int nThreshold;
  const MultiFace_fastadaboost_feature_train_detect_param_one_block_small_size* pFeatures;
};
