// Dense SIFT descriptors of a grey float image at one or more bin sizes: per bin size a Gaussian
// smoothing (sigma = bin size / magnif), a dense SIFT pass whose frame bounds put the frame
// centres of all bin sizes on one grid, byte descriptors in a fixed column order with
// low-contrast frames zeroed; the passes stacked, as float, optionally projected.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

// Parameters of one dense SIFT pass.
struct DsiftFeatureParams {
  int* bounds = nullptr;  // {minY, minX, maxY, maxX}, 0-based inclusive; null: the whole image
  int size = 3;           // bin size in pixels
  int step = 1;           // distance between frames in both directions
  double windowSize = -1.0;  // in bins; negative (or NaN) keeps the filter's 2.0
  bool fast = false;         // flat-window flag handed to the filter
  bool norm = false;         // frames get a third column with the frame norm
  bool floatDescriptors = false;
};

class PhowExtractor {
 public:
  PhowExtractor();
  PhowExtractor(int* binSizes, int count, bool flatWindow, int stride, double contrastThreshold,
                double windowSize, double magnif, bool floatDescriptors);
  PhowExtractor(const PhowExtractor& other);
  PhowExtractor& operator=(const PhowExtractor& other);
  ~PhowExtractor();

  void setBinSize(int const* sizes, int count);
  void setStride(int stride);
  void setWindowSize(double windowSize);
  void setMagnif(double magnif);
  void toggleFlatWindow(bool flatWindow);
  void toggleFloatDescriptors(bool floatDescriptors);
  // Only whole thresholds can be set this way.
  void setContrastThreshold(int threshold);
  // Shares the matrix's data (128 x D float): never copied.
  void setReducerMatrix(cv::Mat const& reducer);

  // Appends, for every bin size in list order, one row per frame to frames (64-bit floats: the
  // frame centre's row + 1 and column + 1 in the image given, then the frame norm times the
  // single-precision 1/65280) and to descriptors (32-bit floats, 128 columns, or D after the
  // projection). Returns 0, or -1 when a dense SIFT pass fails, the image is narrower or lower
  // than 2 pixels (nothing is then read or written), a non-empty matrix given has another
  // column count, or the projection matrix does not have 128 rows.
  int compute(const float* image, int width, int height, cv::Mat& frames, cv::Mat& descriptors);
  // One pass: frames N x (3 or 2) doubles, descriptors N x 128 bytes (or floats).
  int computeDsiftFeature(const float* image, int width, int height,
                          DsiftFeatureParams const& params, cv::Mat& frames,
                          cv::Mat& descriptors);
  // Gaussian smoothing by two transposing column passes; returns 0.
  int smoothGrayImage(float* out, const float* in, int width, int height, double sigma);

  // Thread bodies over PhowExtractFeaturesArgs and PhowMatMultiplyArgs; both return null.
  static void* extractFeatures_Proc(void* args);
  static void* matMultiply_Proc(void* args);
  // Row-major products C = A B (rowsB is not read); both return 1.
  static int MatrixMulti(float* A, int rowsA, int colsA, float* B, int rowsB, int colsB,
                         float* C);
  static int MatrixMultiInt(int* A, int rowsA, int colsA, int* B, int rowsB, int colsB, int* C);

  std::vector<int> m_nBinSizes;
  bool m_bFlatWindow;
  int m_nStride;
  double m_dContrastThreshold;
  double m_dWindowSize;
  double m_dMagnif;
  bool m_bFloatDescriptors;
  cv::Mat m_mReducer;
};

// Argument record of extractFeatures_Proc: one bin size of the extractor's list, steps up to the
// contrast threshold, into the record's matrices; status becomes -1 on any failure.
struct PhowExtractFeaturesArgs {
  PhowExtractor extractor;
  int binIndex;
  const float* image;
  int width;
  int height;
  cv::Mat descriptors;
  cv::Mat frames;
  int status;
};

// Argument record of matMultiply_Proc: output = input x the extractor's projection matrix.
struct PhowMatMultiplyArgs {
  PhowExtractor extractor;
  cv::Mat input;
  cv::Mat output;
};
