#ifndef QKL_FOUNDATION_BUILDKIND_H_
#define QKL_FOUNDATION_BUILDKIND_H_

// Whether this is an optimised build (NDEBUG). The one place our code reads the build type: code
// that behaves differently by build type tests this constant with `if constexpr`, so that every
// preset compiles both ways, and the sanitizer build of the test command finds a fault in either
// (tests/buildrules checks that no other file reads the build type or the sanitizers' macros).

namespace qkl {

#ifdef NDEBUG
inline constexpr bool kOptimisedBuild = true;
#else
inline constexpr bool kOptimisedBuild = false;
#endif

}  // namespace qkl

#endif  // QKL_FOUNDATION_BUILDKIND_H_
