// Counts what operator new hands out, so a benchmark can show the bytes a step allocates.
#pragma once
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

namespace bench_support {

struct AllocCount {
  std::atomic<std::size_t> calls{0}, bytes{0};
};
AllocCount& allocCount();

// Allocations made while it lives, reported per iteration as "allocs" and "alloc_bytes".
class CountAllocations {
 public:
  explicit CountAllocations(benchmark::State& state)
      : state_(state), calls_(allocCount().calls.load()), bytes_(allocCount().bytes.load()) {}
  ~CountAllocations() {
    const auto per = benchmark::Counter::kAvgIterations;
    state_.counters["allocs"] = benchmark::Counter(static_cast<double>(allocCount().calls - calls_), per);
    state_.counters["alloc_bytes"] = benchmark::Counter(static_cast<double>(allocCount().bytes - bytes_), per);
  }

 private:
  benchmark::State& state_;
  std::size_t calls_, bytes_;
};

}  // namespace bench_support
