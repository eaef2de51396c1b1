#pragma once
// Properties a fuzz target checks beyond "no crash": a broken one stops the run like a crash,
// so libFuzzer saves the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kavun::fuzz {

inline void must_hold(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace kavun::fuzz
