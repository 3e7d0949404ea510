// The program's version and the compiler that built it, for the About screen, file headers and
// the identification block.
#pragma once
#include <string_view>

namespace base {

inline constexpr std::string_view kProgramVersion = "1.63";

#if defined(__clang__)
inline constexpr std::string_view kCompilerText = "clang " __clang_version__;
#elif defined(__GNUC__)
inline constexpr std::string_view kCompilerText = "GNU C++ " __VERSION__;
#else
inline constexpr std::string_view kCompilerText = "C++";
#endif

}  // namespace base
