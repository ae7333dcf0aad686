#ifndef QKL_COMMON_NEWSCOMMENTHOST_H_
#define QKL_COMMON_NEWSCOMMENTHOST_H_

#include <string>

namespace qkl {

// A screen that embeds an article's page and opens the article's comments when the page asks
// for them; the in-app browser looks for one among the screens that contain it.
class NewsCommentHost {
 public:
  virtual ~NewsCommentHost() = default;
  // Opens the comments of the article shown.
  virtual void showNewsComment() = 0;
};

// A page that shows an article with its comments and can be told to reload them (the in-app
// browser).
class NewsCommentPage {
 public:
  virtual ~NewsCommentPage() = default;
  // The article's address; before the page's view loads.
  virtual void setPageAddress(const std::string& url) = 0;
  // Points the page at another address, loading it at once when the view has loaded.
  virtual void loadPageAddress(const std::string& url) { setPageAddress(url); }
  virtual void reloadComment() = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_NEWSCOMMENTHOST_H_
