/*
 * Walks a fixed table of label pairs over a ranking of class indices and pushes the losing class
 * of each matching pair down to -100. The ranking order stays frozen while the rules run, so
 * whether a pair matches depends on the original places and labels, not on scores already lowered.
 * One sort at the end moves the suppressed classes behind the others.
 */
#include "host/exclusion_rules.h"

#include "host/label_tables.h"
#include "host/ranking.h"

namespace {

// A set of display labels, or (with nonObject) every label that is not an object label.
struct LabelSet {
  // Unused places are null and skipped by matches; names is not read at all when nonObject is set.
  const char* names[4];
  bool nonObject;
};

// First stops after the nearest matching later entry, but only for the current earlier entry; the
// next earlier match starts its own search.
enum class Scan { Each, First };
enum class Victim { Earlier, Later, LaterBelowZero };

// earlier and later are places in the ranking: the rule applies only when a class from the first
// set stands ahead of one from the second.
struct Rule {
  LabelSet earlier;
  LabelSet later;
  Scan scan;
  Victim victim;
};

constexpr LabelSet only(const char* a, const char* b = nullptr, const char* c = nullptr,
                        const char* d = nullptr) {
  return LabelSet{{a, b, c, d}, false};
}
// Brings street, sunset, waterfall and cityoverlook under the food rules, although no rule names
// them.
constexpr LabelSet kNonObject{{nullptr, nullptr, nullptr, nullptr}, true};

// The order of the rules is binding: a suppressed entry keeps its place and its label,
// so it still triggers the rules after it.
constexpr Rule kRules[] = {
    {only("person"), only("document"), Scan::Each, Victim::Earlier},
    {only("document"), only("person"), Scan::Each, Victim::Later},
    {only("nightscene"), only("document"), Scan::Each, Victim::Later},
    {only("document"), only("nightscene"), Scan::Each, Victim::Earlier},
    {only("coast"), only("desert", "opencountry"), Scan::Each, Victim::Later},
    {only("desert"), only("coast", "forest", "building", "opencountry"), Scan::Each, Victim::Later},
    {only("forest"), only("desert", "building"), Scan::Each, Victim::Later},
    {only("opencountry"), only("coast", "desert", "building"), Scan::Each, Victim::Later},
    {only("building"), only("desert", "forest", "opencountry"), Scan::Each, Victim::Later},
    {only("pet"), only("food"), Scan::First, Victim::Later},
    {only("food"), only("pet"), Scan::First, Victim::Later},
    {only("nightscene"), only("forest", "desert", "mountain"), Scan::Each, Victim::Later},
    {only("forest", "desert", "mountain"), only("nightscene"), Scan::First, Victim::Later},
    {only("snow"), only("coast"), Scan::First, Victim::Later},
    {only("coast"), only("snow"), Scan::First, Victim::Later},
    {only("food"), kNonObject, Scan::Each, Victim::Later},
    {kNonObject, only("food"), Scan::First, Victim::Later},
    {only("food"), only("flower"), Scan::First, Victim::Later},
    {only("flower"), only("food"), Scan::First, Victim::Later},
    {only("food"), only("bike", "car"), Scan::Each, Victim::Later},
    {only("bike", "car"), only("food"), Scan::First, Victim::Later},
    {only("food"), only("person"), Scan::First, Victim::LaterBelowZero},
    {only("person"), only("food"), Scan::First, Victim::LaterBelowZero},
    {only("pet"), only("flower"), Scan::Each, Victim::Later},
    {only("flower"), only("pet"), Scan::Each, Victim::Later},
    {only("person"), only("building"), Scan::Each, Victim::Earlier},
    {only("building"), only("person"), Scan::Each, Victim::Later},
};

bool matches(const LabelSet& set, int classIndex) {
  if (set.nonObject) return IsObject(classIndex) == 0;
  for (const char* name : set.names)
    if (name != nullptr && sameLabel(kClasses[classIndex], name)) return true;
  return false;
}

// Scores are indexed by class, the ranking by place, hence scores[ranking[e]]. With person ahead
// of document, the first rule lowers person; the second needs document ahead, finds the unchanged
// order and leaves document alone.
void applyRule(const Rule& rule, float* scores, const int* ranking, int n) {
  for (int e = 0; e < n - 1; ++e) {
    if (!matches(rule.earlier, ranking[e])) continue;
    for (int l = e + 1; l < n; ++l) {
      if (!matches(rule.later, ranking[l])) continue;
      switch (rule.victim) {
        case Victim::Earlier:
          scores[ranking[e]] = -100.0f;
          break;
        case Victim::Later:
          scores[ranking[l]] = -100.0f;
          break;
        case Victim::LaterBelowZero:
          // Strict single-precision test: 0, -0 and NaN stay.
          if (scores[ranking[l]] < 0.0f) scores[ranking[l]] = -100.0f;
          break;
      }
      if (rule.scan == Scan::First) break;
    }
  }
}

}  // namespace

int IsObject(int classIndex) { return isObjectLabel(kClasses[classIndex]) ? 1 : 0; }

// A pair needs two entries, so a shorter ranking is left as it is. Sorting between rules would
// change which entry counts as earlier.
void processing(float*& scores, int* ranking, int n) {
  if (n < 2) return;
  for (const Rule& rule : kRules) applyRule(rule, scores, ranking, n);
  sortScores(scores, ranking, n);
}
