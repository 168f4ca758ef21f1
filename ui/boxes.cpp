// The message box, the error box and the application's default handler.
#include <QMessageBox>
#include <QString>

#include "ui/ui.h"

namespace korvel::ui {

namespace {

MessageBoxes::Recorder& recorder() {
  static MessageBoxes::Recorder r;
  return r;
}

void showBox(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                  QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void MessageBoxes::showMessage(const std::string& text) {
  if (recorder()) return recorder()(BoxKind::Message, text);
  showBox(QMessageBox::NoIcon, text);
}

void MessageBoxes::showError(const std::string& message) {
  const std::string text = errorBoxText(message);
  if (recorder()) return recorder()(BoxKind::Error, text);
  showBox(QMessageBox::Critical, text);
}

void MessageBoxes::setRecorder(Recorder r) { recorder() = std::move(r); }

void MessageBoxes::clearRecorder() { recorder() = nullptr; }

std::string errorBoxText(const std::string& message) {
  if (message.empty()) return message;
  // Texts are UTF-8; every character beyond ASCII has a code above 0x7F in
  // code page 1254 (or stands there as "?"), so it counts as above ".".
  const unsigned char last = static_cast<unsigned char>(message.back());
  if (last >= 0x80 || last > '.') return message + ".";
  return message;
}

void runHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    MessageBoxes::showError(error.what());
  }
}

}  // namespace korvel::ui
