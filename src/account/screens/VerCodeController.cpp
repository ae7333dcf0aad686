/*
 * Shows a verification picture and hands the typed characters, with the picture's session, to a
 * block set by the presenter. The session and the picture belong together: the presenter sets both
 * at the start, and a tap on the picture replaces both from one library answer. Confirm and return
 * only call the presenter's blocks; closing the screen is left to them.
 */
#include "account/screens/VerCodeController.h"

#include <QImage>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/Bytes.h"
#include "platform/HttpClient.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/View.h"
#include "zavuzuv/QNSDKError.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {

VerCodeController::VerCodeController(AccountServices services)
    : services_(std::move(services)), sdk_(services_.accountLibrary) {}

// A request for a new picture may still be running when the dialog closes, so it is cancelled
// here.
VerCodeController::~VerCodeController() {
  if (dataTask_) dataTask_->cancel();
}

void VerCodeController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(Qt::white);
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(30, 30, 30, 30);
  column->setSpacing(16);

  auto* prompt = new Label(std::string("请输入图片中的字符，看不清可点击图片换一张"), root);
  prompt->setTextFont(systemFont(14));
  prompt->setTextColor(QColor(0x66, 0x66, 0x66));
  prompt->setFixedHeight(20);
  column->addWidget(prompt);

  // The picture is a button rather than an image view, so that a tap on it can ask for another
  // one.
  codeImage_ = new Button(root);
  codeImage_->setFixedSize(160, 60);
  codeImage_->setAccessibleName(QStringLiteral("验证码图片，点击换一张"));
  codeImage_->setBorder(1, QColor(0xdd, 0xdd, 0xdd));
  column->addWidget(codeImage_, 0, Qt::AlignHCenter);

  code_ = new TextField(root);
  code_->setPlaceholder("验证码");
  code_->setKeyboardType(KeyboardType::kASCIICapable);
  code_->setFixedHeight(44);
  code_->setTextMargins(10, 0, 10, 0);
  code_->setStyleSheet("QLineEdit { background: white; border: 1px solid #dddddd; border-radius: 4px; }");
  column->addWidget(code_);

  confirmButton_ = new Button(root);
  confirmButton_->setTitle("确定");
  confirmButton_->setTitleColor(Qt::white);
  confirmButton_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  confirmButton_->setBackgroundColor(QColor(0xa5, 0xdc, 0xae), ControlState::kDisabled);
  confirmButton_->setCornerRadius(4);
  confirmButton_->setFixedHeight(44);
  column->addWidget(confirmButton_);

  returnButton_ = new Button(root);
  returnButton_->setTitle("返回");
  returnButton_->setTitleColor(QColor(0x99, 0x99, 0x99));
  column->addWidget(returnButton_);
  column->addStretch();
  setView(root);
}

void VerCodeController::viewDidLoad() {
  setTitle("图片验证码");
  // Four to six characters.
  subscriptions_.add(code_->textSignal().subscribeNext([this](const std::string&) {
    const auto length = code_->text().size();
    const bool enabled = length > 3 && length < 7;
    confirmButton_->setEnabled(enabled);
  }));
  // Sets the starting state of the button without relying on the signal to send a value for a
  // field nobody has typed in.
  if (code_->text().isEmpty()) {
    confirmButton_->setEnabled(false);
  }
  confirmButton_->setTapAction([this] { confirm(); });
  returnButton_->setTapAction([this] { returnAction(); });
  codeImage_->setTapAction([this] { touchedEvent(); });
}

void VerCodeController::setPicture(const std::string& bytes) {
  // Loads the view if need be: loadView() makes codeImage_, and a presenter may set the picture
  // before the dialog is shown.
  view();
  QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  // Bytes that cannot be decoded give a null QImage; the button then gets an empty image, so the
  // picture of an earlier session does not stay up.
  codeImage_->setImage(picture.isNull() ? Image() : Image::fromImage(picture));
}

void VerCodeController::confirm() {
  if (!confirmBlock_) return;
  // Gives up the input focus before the block runs, as the block may dismiss this dialog.
  code_->clearFocus();
  confirmBlock_(session_, code_->textString());
}

void VerCodeController::returnAction() {
  if (returnBlock_) returnBlock_();
}

void VerCodeController::touchedEvent() {
  std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
  if (!sdk) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  // The answer may come after the dialog has closed; the weak pointer lets it be dropped then.
  std::weak_ptr<ViewController> weak = weak_from_this();
  dataTask_ = sdk->getValidationCodeWithSession(
      session_,
      [weak](const std::string& session, const Bytes& picture) {
        auto self = std::static_pointer_cast<VerCodeController>(weak.lock());
        if (!self) return;
        // The answer may carry a different session. It is stored along with the new picture, so
        // that confirm() sends the code with the session it was drawn for.
        self->session_ = session;
        self->setPicture(toString(picture));
      },
      [](const Error& error) { StatusOverlay::showError(QString::fromStdString(libraryErrorMessage(error))); });
}

}  // namespace qkl
