#ifndef QKL_TESTS_CIRCLE_POSTFIXTURE_H_
#define QKL_TESTS_CIRCLE_POSTFIXTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "circle/QKLCirclePostService.h"
#include "circle/QKLPostFeedTask.h"
#include "circlemodel/QKLFeedManager.h"
#include "taskqueue/TaskQueueFixture.h"

// The task queue's fixture with the class circle on top: a feed manager over the current user
// store and, for each queue made, the post service over it.
class PostTest : public TaskQueueTest {
 protected:
  void SetUp() override {
    TaskQueueTest::SetUp();
    QKLCirclePostService::registerTaskKinds();
    feeds_ = QKLFeedManager::create([this] { return current_; });
  }

  void TearDown() override {
    posts_.reset();
    feeds_.reset();
    TaskQueueTest::TearDown();
  }

  std::shared_ptr<QKLTaskManager> makeManager() {
    auto manager = TaskQueueTest::makeManager();
    posts_ = QKLCirclePostService::create(manager, feeds_);
    return manager;
  }

  // A post as the writer makes it: a placeholder announced on the post channel, one staged upload
  // per photo linked in order, then the post task whose photo list holds the uploads' ids.
  struct Post {
    std::shared_ptr<QKLFeed> placeholder;
    std::vector<std::shared_ptr<QKLUploadTask>> uploads;
    std::shared_ptr<QKLPostFeedTask> post;
    std::shared_ptr<QKLTask> head;
  };
  Post makePost(int photos, const std::string& text = "hello") {
    Post result;
    auto request = std::make_shared<QKLPostFeedReq>();
    auto content = std::make_shared<QKLLinkText>();
    content->setText(text);
    request->setContent(content);
    result.placeholder = std::make_shared<QKLFeed>();
    result.placeholder->setFeedId(0);
    result.placeholder->setUuid(qkl::lowercaseUuidString());
    result.placeholder->setContent(content);
    auto ids = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < photos; ++i) {
      auto upload = QKLUploadTask::taskWithImage(gradientImage(40 + i, 30));
      ids->push_back(upload->taskID());
      result.uploads.push_back(upload);
    }
    if (photos > 0) request->setPhotoList(ids);
    request->setFakeId(*result.placeholder->uuid());
    result.post = QKLPostFeedTask::createTask(request);
    result.head = photos > 0 ? std::static_pointer_cast<QKLTask>(result.uploads.front()) : result.post;
    for (size_t i = 1; i < result.uploads.size(); ++i) result.head->linkTask(result.uploads[i]);
    if (photos > 0) result.head->linkTask(result.post);
    feeds_->postChannel().leadingTerminal().sendNext(result.placeholder);
    return result;
  }

  // Answers every post with a stored feed (id 700 + n) holding the request's photos and text;
  // `failures` posts fail first. Records the requests.
  void answerPosts(int failures = 0) {
    auto left = std::make_shared<int>(failures);
    send_ = [this, left](std::shared_ptr<qkl::ProtocolStruct> request) {
      auto post = std::dynamic_pointer_cast<QKLPostFeedReq>(request);
      sentPosts_.push_back(post->photoList() ? *post->photoList() : std::vector<std::string>{});
      if (*left > 0) {
        --*left;
        return QKLResponseSignal::error(someError());
      }
      auto feed = std::make_shared<QKLFeed>();
      feed->setFeedId(700 + static_cast<int64_t>(sentPosts_.size()));
      feed->setContent(std::make_shared<QKLLinkText>(*post->content()));
      feed->setPhotoList(post->photoList());
      auto response = std::make_shared<QKLPostFeedRsp>();
      response->setFeedId(feed->feedId());
      response->setFakeId(post->fakeId());
      response->setFeed(feed);
      return QKLResponseSignal::just(response);
    };
  }

  std::vector<std::vector<std::string>> sentPosts_;
  std::shared_ptr<QKLFeedManager> feeds_;
  std::shared_ptr<QKLCirclePostService> posts_;
};

#endif  // QKL_TESTS_CIRCLE_POSTFIXTURE_H_
