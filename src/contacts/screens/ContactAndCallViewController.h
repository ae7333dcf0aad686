#ifndef QKL_CONTACTS_SCREENS_CONTACTANDCALLVIEWCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_CONTACTANDCALLVIEWCONTROLLER_H_

#include "common/screens/QNSegmentController.h"
#include "contacts/screens/ContactsServices.h"

namespace qkl {

// The contacts entry: the group list and the recent calls as two pages under a bar of their
// titles. The bar button "按班级" opens the contact screen: one class's contacts at a time, whose
// rows open the contacts' details. Main thread only.
class ContactAndCallViewController : public QNSegmentController {
 public:
  explicit ContactAndCallViewController(const ContactsServices& services);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // Pushes the contact screen.
  void openContactScreen();

 protected:
  CollectionViewCell* makeBarItem(int index) override;
  void pageShown(int index) override { colourTitles(); }

 private:
  // The selected page's title in green, the others in dark grey.
  void colourTitles();

  ContactsServices services_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTANDCALLVIEWCONTROLLER_H_
