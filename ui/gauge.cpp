// The gauge G3: a horizontal bar that draws itself.
#include <QPaintEvent>
#include <QPainter>

#include "ui/ui.h"

namespace korvel::ui {

// The bar is black until setForeColor is called, and the gauge never takes focus.
Gauge::Gauge(QWidget* parent) : QWidget(parent), foreColor_(Qt::black) {
  setFocusPolicy(Qt::NoFocus);
}

int Gauge::percentDone() const {
  const qint64 range = qint64(maxValue_) - minValue_;
  if (range == 0) return 0;
  // The 64-bit arithmetic keeps 100 × progress from overflowing, and the division truncates. For
  // example, a minimum of 0, maximum of 200 and progress of 37 give 18.
  return int(qint64(100) * (qint64(progress_) - minValue_) / range);
}

void Gauge::setProgress(int value) {
  // The observer sees the value as given, before it is clamped.
  if (observer_) observer_("Progress", value);
  if (value < minValue_) value = minValue_;
  if (value > maxValue_) value = maxValue_;
  if (value == progress_) return;
  const int before = percentDone();
  progress_ = value;
  // repaint draws at once rather than waiting for the event loop. This lets the bar move while the
  // transfer loop runs without returning to that loop.
  if (percentDone() != before && isVisible()) repaint();
}

void Gauge::setMaxValue(int value) {
  if (observer_) observer_("MaxValue", value);
  if (value == maxValue_) return;
  const int before = percentDone();
  maxValue_ = value;
  // Lowering the maximum pulls the minimum and the progress down with it.
  if (minValue_ > maxValue_) minValue_ = maxValue_;
  if (progress_ > maxValue_) progress_ = maxValue_;
  if (percentDone() != before && isVisible()) repaint();
}

void Gauge::setMinValue(int value) {
  if (value == minValue_) return;
  const int before = percentDone();
  minValue_ = value;
  if (maxValue_ < minValue_) maxValue_ = minValue_;
  if (progress_ < minValue_) progress_ = minValue_;
  if (percentDone() != before && isVisible()) repaint();
}

void Gauge::setForeColor(const QColor& color) {
  foreColor_ = color;
  update();
}

void Gauge::setVisible(bool visible) {
  if (observer_) observer_("Visible", visible ? 1 : 0);
  // Showing or hiding only schedules a repaint through the event loop.
  QWidget::setVisible(visible);
}

void Gauge::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter p(this);
  const QRect outer = rect();
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  if (inner.isEmpty()) return;
  const int percent = percentDone();
  // For example, an inner width of 200 at 37 percent gives a bar of 74 pixels.
  const int barWidth = int(qint64(inner.width()) * percent / 100);
  const QRect bar(inner.left(), inner.top(), barWidth, inner.height());
  const QRect rest(inner.left() + barWidth, inner.top(), inner.width() - barWidth, inner.height());
  p.fillRect(rest, Qt::white);
  if (barWidth > 0) p.fillRect(bar, foreColor_);

  // The text inverts what lies beneath it: black over the white part, the
  // bar colour's inverse (yellow over blue) over the bar.
  const QString text = QString::asprintf("%d%%", percent);
  p.setFont(font());
  // The text is drawn twice, each time clipped to one part, so each half of the text takes the
  // colour that suits its background.
  p.setClipRect(rest);
  p.setPen(Qt::black);
  p.drawText(inner, Qt::AlignCenter, text);
  if (barWidth > 0) {
    const QColor inverse(255 - foreColor_.red(), 255 - foreColor_.green(), 255 - foreColor_.blue());
    p.setClipRect(bar);
    p.setPen(inverse);
    p.drawText(inner, Qt::AlignCenter, text);
  }
}

}  // namespace korvel::ui
