#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace orv::bench {

// One figure taken once per round: its median and its spread (lowest and highest).
class Spread {
  public:
    void add(double value) { values_.push_back(value); }
    bool empty() const { return values_.empty(); }

    double median() const {
        if (values_.empty()) {
            return 0;
        }
        std::vector<double> sorted = values_;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double lowest() const {
        return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
    }
    double highest() const {
        return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
    }

    // "1.02 (0.98–1.10, 5 rounds)" with the given printf format for each value.
    std::string text(const char* format = "%.2f") const {
        char value[32], low[32], high[32];
        std::snprintf(value, sizeof value, format, median());
        std::snprintf(low, sizeof low, format, lowest());
        std::snprintf(high, sizeof high, format, highest());
        return std::string(value) + " (" + low + "–" + high + ", " +
               std::to_string(values_.size()) + " rounds)";
    }

    // As text(), with the worst (highest) round named beside the median: "1.02, worst 1.10
    // (0.98–1.10, 5 rounds)". For times and ratios, where a goal must hold in every round.
    std::string withWorst(const char* format = "%.2f") const {
        char value[32], worst[32];
        std::snprintf(value, sizeof value, format, median());
        std::snprintf(worst, sizeof worst, format, highest());
        const std::string all = text(format);
        return std::string(value) + ", worst " + worst + all.substr(all.find(' '));
    }

  private:
    std::vector<double> values_;
};

}  // namespace orv::bench
