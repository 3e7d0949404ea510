// Two runs timed in turn on every iteration, so both meet the same machine, and their medians.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench_support {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// first and second give seconds, or < 0 for a run that failed; the iteration's time is second's.
// False after a failed run, with the benchmark skipped under the text failed.
inline bool Paired(benchmark::State& st, const std::function<double()>& first,
                   const std::function<double()>& second, std::vector<double>& firstTimes,
                   std::vector<double>& secondTimes, const char* failed) {
  for (auto _ : st) {
    const double a = first(), b = second();
    if (a < 0 || b < 0) {
      st.SkipWithError(failed);
      return false;
    }
    firstTimes.push_back(a);
    secondTimes.push_back(b);
    st.SetIterationTime(b);
  }
  return true;
}

}  // namespace bench_support
