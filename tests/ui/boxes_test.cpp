// The message box, the error box with its full stop, the seam that tests
// replace, and the application's default handler.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <stdexcept>

#include "dataset/error.h"
#include "tests/support/qt_application.h"
#include "ui/ui.h"

namespace {

using korvel::ui::BoxKind;
using korvel::ui::MessageBoxes;

// Every test calls this first so the Qt application exists before any box or widget.
QApplication& app() { return korvel::test::application(); }

struct Recorded {
  BoxKind kind;
  std::string text;
  bool operator==(const Recorded&) const = default;
};

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // The recorder takes the place of the real boxes, noting kind and shown text; TearDown clears
    // it so later tests see real boxes.
    MessageBoxes::setRecorder([this](BoxKind kind, const std::string& text) {
      boxes.push_back({kind, text});
    });
  }
  void TearDown() override { MessageBoxes::clearRecorder(); }
  std::vector<Recorded> boxes;
};

TEST(ErrorBoxText, FullStopAfterACharacterAboveTheFullStop) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"", ""},
      {"Field KODU not found", "Field KODU not found."},
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"Kayıt bitti.", "Kayıt bitti."},
      {"Hata (1045)", "Hata (1045)"},
      {"Dur!", "Dur!"},
      {"boşluk ", "boşluk "},
      {"iki nokta:", "iki nokta:."},
      {"sayı 5", "sayı 5."},
      {"ı", "ı."},  // a Turkish letter is above "." in code page 1254
      {"Değer: ş", "Değer: ş."},
      {"eksi-", "eksi-"},      // "-" is 0x2D
      {"virgül,", "virgül,"},  // "," is 0x2C
      {"bölü/", "bölü/."},     // "/" is 0x2F
      {"satır\r\n", "satır\r\n"},
      {"'KODU'", "'KODU'"},  // "'" is 0x27
      {".", "."},
      {"a", "a."},
  };
  // A full stop is added only when the last character is above "." (0x2E) in code page 1254:
  // letters, digits, Turkish letters, ":" and "/" get one, while "-", ",", "'", ")", "!", a space,
  // a line break or "." do not, and an empty message stays empty.
  for (const Case& c : cases) EXPECT_EQ(korvel::ui::errorBoxText(c.message), c.shown) << c.message;
}

TEST_F(Boxes, RecorderGetsEveryBoxWithItsShownText) {
  // Messages are recorded unchanged, errors with the full-stop rule applied; "Bitti." keeps its
  // single stop.
  MessageBoxes::showMessage("Aktarılacak Bilgi Yok");
  MessageBoxes::showError("DATA: Cannot perform this operation on an open database");
  MessageBoxes::showError("Bitti.");
  MessageBoxes::showMessage("");
  const std::vector<Recorded> expected = {
      {BoxKind::Message, "Aktarılacak Bilgi Yok"},
      {BoxKind::Error, "DATA: Cannot perform this operation on an open database."},
      {BoxKind::Error, "Bitti."},
      {BoxKind::Message, ""}};
  EXPECT_EQ(boxes, expected);
}

TEST_F(Boxes, DefaultHandlerShowsAnyErrorThatLeavesTheHandler) {
  bool after = false;
  // Each handler's error is caught and shown as an error box, DataError and std::runtime_error
  // alike, and later handlers still run.
  korvel::ui::runHandler([] { throw korvel::DataError("cariler: Field 'MAIL' not found"); });
  korvel::ui::runHandler([] { throw std::runtime_error("mySQL Error Code: (2003)\r\nrefused"); });
  korvel::ui::runHandler([&] { after = true; });
  EXPECT_TRUE(after);
  const std::vector<Recorded> expected = {{BoxKind::Error, "cariler: Field 'MAIL' not found."},
                                          {BoxKind::Error, "mySQL Error Code: (2003)\r\nrefused."}};
  EXPECT_EQ(boxes, expected);
}

TEST_F(Boxes, HandlerStopsAtTheError) {
  std::vector<int> steps;
  korvel::ui::runHandler([&] {
    steps.push_back(1);
    // The throw ends the handler body, so step 2 never runs and exactly one box appears.
    throw korvel::DataError("x");
    steps.push_back(2);
  });
  EXPECT_EQ(steps, std::vector<int>{1});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "x.");
}

// The real boxes, closed from a timer once they are up.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QString buttonText;
  bool modal = false;
};

SeenBox inspectAndClose(std::function<void()> show, int key) {
  SeenBox seen;
  // show() below blocks in the box's modal loop; this zero-delay timer fires inside that loop,
  // reads the active modal box, then sends the key that closes it.
  QTimer::singleShot(0, [&seen, key] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->buttons().size();
    if (!box->buttons().isEmpty()) seen.buttonText = box->buttons()[0]->text();
    seen.modal = box->isModal();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
  });
  // Returns only after the key has closed the box, so seen has been filled by then.
  show();
  return seen;
}

TEST(RealBoxes, MessageBoxHasTheTitleNoIconAndOneOk) {
  app();
  // Clearing the recorder makes the real boxes appear instead of being recorded.
  MessageBoxes::clearRecorder();
  // Both Return and Escape must close the message box.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    SeenBox seen =
        inspectAndClose([] { MessageBoxes::showMessage("Stok Kartları Aktarıldı"); }, key);
    EXPECT_EQ(seen.title, QString::fromUtf8("KorvelSoft Veri Aktarım"));
    EXPECT_EQ(seen.text, QString::fromUtf8("Stok Kartları Aktarıldı"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    // The button text is only required to contain "OK" in any case.
    EXPECT_TRUE(seen.buttonText.contains("OK", Qt::CaseInsensitive));
    EXPECT_TRUE(seen.modal);
  }
}

TEST(RealBoxes, ErrorBoxHasTheErrorIconAndTheFullStop) {
  app();
  MessageBoxes::clearRecorder();
  SeenBox seen = inspectAndClose(
      [] { MessageBoxes::showError("Server: Field 'Host_IP' not found"); }, Qt::Key_Escape);
  EXPECT_EQ(seen.title, QString::fromUtf8("KorvelSoft Veri Aktarım"));
  EXPECT_EQ(seen.text, QString::fromUtf8("Server: Field 'Host_IP' not found."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
}

}  // namespace
