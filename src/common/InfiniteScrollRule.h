#ifndef QKL_COMMON_INFINITESCROLLRULE_H_
#define QKL_COMMON_INFINITESCROLLRULE_H_

namespace qkl {

// Whether a scroll of a list with a load-more control starts a load: the finger is off, no
// load runs, and the visible bottom (offset + frame height) is within 2 points of the content's
// end.
inline bool shouldBeginLoadMore(double offsetY, double frameHeight, double contentHeight, bool dragging, bool loading) {
  return !dragging && !loading && offsetY + frameHeight >= contentHeight - 2;
}

}  // namespace qkl

#endif  // QKL_COMMON_INFINITESCROLLRULE_H_
