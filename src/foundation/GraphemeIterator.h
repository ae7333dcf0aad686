#ifndef QKL_FOUNDATION_GRAPHEMEITERATOR_H_
#define QKL_FOUNDATION_GRAPHEMEITERATOR_H_


#include <unicode/brkiter.h>

namespace qkl {

// The calling thread's grapheme-cluster iterator over the root locale. Creating one loads ICU rule
// data, so each thread builds it once and reuses it; callers set their own text before use.
// Returns nullptr when ICU cannot build one (callers then fall back to code points).
// The iterator belongs to the calling thread: never hand it to another.
icu::BreakIterator* threadCharacterIterator();

}  // namespace qkl

#endif  // QKL_FOUNDATION_GRAPHEMEITERATOR_H_
