/*
 * Builds the bodies that ImClient::makeMessage() takes, and the image object that one of them
 * wraps. A body's kind is set together with the one field that belongs to it.
 */
#include "im/ImClient.h"

namespace qkl {

std::shared_ptr<ImMessageBody> makeTextBody(const std::string& text) {
  auto body = std::make_shared<ImMessageBody>();
  body->kind = ImBodyKind::kText;
  body->text = text;
  return body;
}

// Takes the strings by value and moves them on, so a caller that moves its image data in avoids a
// copy.
std::shared_ptr<ImImageObject> makeImageObject(std::string data, std::string displayName, std::shared_ptr<ImImageOptions> options) {
  auto image = std::make_shared<ImImageObject>();
  image->data = std::move(data);
  image->displayName = std::move(displayName);
  image->options = std::move(options);
  return image;
}

std::shared_ptr<ImMessageBody> makeImageBody(std::shared_ptr<ImImageObject> image) {
  auto body = std::make_shared<ImMessageBody>();
  body->kind = ImBodyKind::kImage;
  body->image = std::move(image);
  return body;
}

std::shared_ptr<ImMessageBody> makeCommandBody(const std::string& command) {
  auto body = std::make_shared<ImMessageBody>();
  body->kind = ImBodyKind::kCommand;
  body->command = command;
  return body;
}

}  // namespace qkl
