/*
 * Turns the text and photos of a new post into a chain of tasks and a placeholder feed. The
 * placeholder's uuid goes into the request as its fakeId, which is how other code matches the
 * waiting post with its task. The activity is registered first, then the placeholder is announced,
 * and the chain is queued last. The two text helpers check for blank text and measure length in
 * UTF-16 units.
 */
#include "circle/ClassCircleWriteViewModel.h"

#include "circle/QKLCirclePostService.h"
#include "circle/QKLPostFeedTask.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "taskqueue/QKLUploadTask.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace qkl {

bool hasPostText(const std::string& text) {
  // White space as Unicode knows it: a post of full-width or no-break spaces is as blank as one
  // of ASCII spaces. A byte that is no character counts as text (it is not white space).
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // U8_NEXT works with int32_t offsets, so text beyond INT32_MAX bytes is not looked at.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    // Moves `at` past the character it reads and gives a negative `c` for a malformed sequence.
    U8_NEXT(bytes, at, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return true;
  }
  return false;
}

size_t utf16Length(const std::string& text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // For example, "a好😀" has 8 bytes and counts 1 + 1 + 2 = 4 units.
    units += c >= 0xF0 ? 2 : 1;         // four-byte sequences are surrogate pairs
  }
  return units;
}

ClassCircleWriteViewModel::ClassCircleWriteViewModel(CircleServices services) : services_(std::move(services)) {}

ClassCircleWriteViewModel::Outcome ClassCircleWriteViewModel::sendFeedContent(
    const std::string& text, const std::vector<std::filesystem::path>& photos, int64_t actID) {
  Outcome outcome;
  auto request = std::make_shared<QKLPostFeedReq>();
  auto content = std::make_shared<QKLLinkText>();
  content->setText(text);
  request->setContent(content);
  request->setActId(actID);

  std::vector<std::shared_ptr<QKLUploadTask>> uploads;
  std::vector<std::string> localUrls;
  // The limit counts staged photos, not those tried: of 10 photos with one unreadable, the other 9
  // are sent. Photos after the ninth staged one are not reported as unreadable.
  for (size_t i = 0; i < photos.size() && uploads.size() < kMaxPhotos; ++i) {
    auto upload = QKLUploadTask::taskWithImageAssset(photos[i]);
    if (!upload) {
      outcome.unreadable.push_back(photos[i]);
      continue;
    }
    localUrls.push_back("file://" + upload->uploadPath().string());
    uploads.push_back(std::move(upload));
  }
  // Unreadable photos are still reported here, and the null placeholder tells the caller that
  // nothing was queued.
  if (uploads.empty() && !hasPostText(text)) {
    return outcome;
  }
  auto post = QKLPostFeedTask::createTask(request);
  std::shared_ptr<QKLTask> head = post;
  if (!uploads.empty()) {
    auto ids = std::make_shared<std::vector<std::string>>();
    for (const auto& upload : uploads) ids->push_back(upload->taskID());
    request->setPhotoList(ids);
    // The first upload heads the chain and the post is linked last, behind the photos whose task
    // ids its request names. Without photos the post itself is the head.
    head = uploads.front();
    for (size_t i = 1; i < uploads.size(); ++i) head->linkTask(uploads[i]);
    head->linkTask(post);
  }

  auto placeholder = FeedProvdier::createFeedWithContent(linkTextWithString(text), localUrls);
  if (placeholder->content()) {
    auto links = detectLinks(*placeholder->content());
    if (links && !links->empty()) placeholder->content()->setLinks(links);
  }
  // Must come before the placeholder is announced: listeners lay out their rows at once, and
  // headRows() asks for this id to keep activity posts out of the class circle.
  if (services_.feeds) services_.feeds->setActID(actID, placeholder->uuid());
  request->setFakeId(placeholder->uuid().value_or(""));
  if (services_.feeds) services_.feeds->postChannel().leadingTerminal().sendNext(placeholder);
  if (services_.posts) services_.posts->enqueuePost(head);
  outcome.placeholder = placeholder;
  return outcome;
}

}  // namespace qkl
