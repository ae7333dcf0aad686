#ifndef QKL_NEWS_SCREENS_NEWSSCREENS_H_
#define QKL_NEWS_SCREENS_NEWSSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct NewsScreenServices;

// Registers the news screens by class name: the news screen with its list and the topic list,
// each made with `services` (whose `screens` becomes `registry`).
void registerNewsScreens(ScreenRegistry& registry, const NewsScreenServices& services);

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_NEWSSCREENS_H_
