#ifndef QKL_NOTICES_SCREENS_NOTICESCREENS_H_
#define QKL_NOTICES_SCREENS_NOTICESCREENS_H_

namespace qkl {

class ScreenRegistry;
struct NoticeScreenServices;

// Registers the notice screens by class name, each made with `services` (whose `screens`
// becomes `registry`): "QKLSchoolNoticeController", which the routes "classNotice" and
// "schoolNotice" open, titled "通知" unless the link names a title; the composer
// "QKLSendNotificationController" (its kind as the route value "notificationType": 0 homework,
// 1 school notice, 2 class notice) and the receiver chooser "QKLReceiverListViewController".
void registerNoticeScreens(ScreenRegistry& registry, const NoticeScreenServices& services);

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_NOTICESCREENS_H_
