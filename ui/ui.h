// The window pieces: the gauge, the message box and error box behind one seam
// that tests replace, and the application's default error handler.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace korvel::ui {

// The application title, caption of the taskbar entry and of every box.
inline constexpr const char* kApplicationTitle = "KorvelSoft Veri Aktarım";

// A horizontal bar gauge that draws itself: minimum 0, maximum 100, a
// one-pixel black frame, white background, bar colour, and the "%d%%" text
// inverted over the bar.
class Gauge : public QWidget {
 public:
  explicit Gauge(QWidget* parent = nullptr);
  int minValue() const { return minValue_; }
  int maxValue() const { return maxValue_; }
  int progress() const { return progress_; }
  int percentDone() const;
  // Writing Progress clamps it; a visible gauge whose percentage changes draws
  // itself at once (synchronously), otherwise nothing is drawn.
  void setProgress(int value);
  void setMaxValue(int value);
  void setMinValue(int value);
  void setForeColor(const QColor& color);
  // Number of times the gauge drew itself (for tests).
  int paintCount() const { return paintCount_; }
  // Tests: told of every write of "Progress", "MaxValue" and "Visible" (0/1), in order.
  using WriteObserver = std::function<void(const std::string& property, int value)>;
  void setWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }
  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int minValue_ = 0, maxValue_ = 100, progress_ = 0;
  QColor foreColor_;
  int paintCount_ = 0;
  WriteObserver observer_;
};

// The one seam for every box the program shows.
enum class BoxKind { Message, Error };
class MessageBoxes {
 public:
  // ShowMessage: the message box (application title, no icon, one OK button).
  static void showMessage(const std::string& text);
  // The error box of the application's default handler, with the full-stop rule applied.
  static void showError(const std::string& message);
  // Tests: every box goes to the recorder instead of the screen.
  using Recorder = std::function<void(BoxKind kind, const std::string& text)>;
  static void setRecorder(Recorder recorder);
  static void clearRecorder();
};

// The error box's text: a full stop appended when the message is not empty and
// its last character's code (in code page 1254) is above that of ".".
std::string errorBoxText(const std::string& message);

// The application's default handler: runs an event handler and shows any error
// that leaves it in the error box, then returns.
void runHandler(const std::function<void()>& handler);

}  // namespace korvel::ui
