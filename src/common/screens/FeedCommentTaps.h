#ifndef QKL_COMMON_SCREENS_FEEDCOMMENTTAPS_H_
#define QKL_COMMON_SCREENS_FEEDCOMMENTTAPS_H_

#include <cstdint>
#include <memory>

#include "common/FeedActionViewModel.h"
#include "common/screens/FeedLayoutManager.h"

namespace qkl {

class TableView;
class ViewController;

// What a tap on a post's row does in the screens that list posts: while the shared comment bar
// is being edited it only closes the bar; a more-comments row shows every comment; the user's
// own comment asks "确定删除吗？" and deletes it; another user's comment opens the bar as a reply
// (with its draft). `host` presents the alert; `model` sends the requests.
// Main thread only.
void feedRowTapped(ViewController& host, TableView& table, const std::shared_ptr<FeedLayoutManager>& layout, int64_t row,
                   const FeedRowServices& services, std::weak_ptr<FeedActionViewModel> model);

// Deletes the comment (id above 0) from the post and announces the post.
void deleteFeedComment(FeedLayoutManager& layout, const std::shared_ptr<QKLComment>& comment,
                       const FeedRowServices& services, FeedActionViewModel* model);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FEEDCOMMENTTAPS_H_
