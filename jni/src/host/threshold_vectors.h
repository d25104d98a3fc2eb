// The threshold vectors that start-up parses from the four threshold texts and the
// ranking passes read.
#pragma once

#include <vector>

// First-pass thresholds: one element per start-up that read "thresholds.txt"; the first
// ranking pass always uses element 0.
extern std::vector<std::vector<float>> m_fThresholds;
// Second-pass thresholds, by class index.
extern std::vector<float> m_fThresholds_second;
// Pet decision thresholds: cat_body, cat_head, dog_body, dog_head.
extern std::vector<float> m_fConfidence;
// Pre-classifier thresholds, copied into the pipeline at start-up.
extern std::vector<float> m_fThresholds_pre;
