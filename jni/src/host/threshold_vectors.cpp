/*
 * Defines the four threshold vectors, which are empty until something fills them.
 */
#include "host/threshold_vectors.h"

std::vector<std::vector<float>> m_fThresholds;
std::vector<float> m_fThresholds_second;
std::vector<float> m_fConfidence;
std::vector<float> m_fThresholds_pre;
