/*
 * Keeps one ICU character iterator per thread, built on the first call.
 */
#include "foundation/GraphemeIterator.h"

#include <unicode/locid.h>

#include <memory>

namespace qkl {

icu::BreakIterator* threadCharacterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A failed build is kept as null, so this thread does not retry.
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

}  // namespace qkl
