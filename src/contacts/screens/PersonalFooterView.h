#ifndef QKL_CONTACTS_SCREENS_PERSONALFOOTERVIEW_H_
#define QKL_CONTACTS_SCREENS_PERSONALFOOTERVIEW_H_

#include "ui/Button.h"
#include "ui/View.h"

namespace qkl {

// The buttons under another user's particulars: "发消息" and "打电话", each only when allowed,
// 44 points high and 15 points in from either edge, the first at y 22 and the next 15 points
// below it; the view is 22 + 59 points high per button. Main thread only.
class PersonalFooterView : public View {
 public:
  PersonalFooterView(bool haveChatFeature, bool haveCallFeature, QWidget* parent = nullptr);

  // nullptr where not allowed.
  Button* chatButton() const { return chatButton_; }
  Button* callButton() const { return callButton_; }
  bool haveChatFeature() const { return chatButton_ != nullptr; }
  bool haveCallFeature() const { return callButton_ != nullptr; }
  int preferredHeight() const;

 protected:
  void layoutSubviews() override;

 private:
  Button* chatButton_ = nullptr;
  Button* callButton_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_PERSONALFOOTERVIEW_H_
