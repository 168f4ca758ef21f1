// The gauge: percentage, clamping, when it draws itself, and what it draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "tests/support/qt_application.h"
#include "ui/ui.h"

namespace {

using korvel::ui::Gauge;

QApplication& app() { return korvel::test::application(); }

// A shown window with the gauge in it, all pending paints done.
struct Shown {
  QWidget window;
  // The window is the gauge's parent and deletes it; window is declared first, so it exists when
  // this initializer runs.
  Gauge* gauge = new Gauge(&window);
  explicit Shown(bool gaugeVisible = true) {
    app();
    window.resize(420, 60);
    gauge->setGeometry(10, 10, 393, 34);
    gauge->setForeColor(Qt::blue);
    gauge->setVisible(gaugeVisible);
    window.show();
    settle();
  }
  void settle() {
    // Several passes flush paints that post further events, so paint counts are stable afterwards.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
};

TEST(Gauge, StartsAtZeroOfHundred) {
  app();
  Gauge g;
  EXPECT_EQ(g.minValue(), 0);
  EXPECT_EQ(g.maxValue(), 100);
  EXPECT_EQ(g.progress(), 0);
  EXPECT_EQ(g.percentDone(), 0);
}

TEST(Gauge, PercentageIsTheShareOfTheRangeCutTowardsZero) {
  app();
  struct Case {
    int min, max, progress, percent;
  } cases[] = {
      {0, 100, 0, 0},    {0, 100, 52, 52}, {0, 100, 100, 100}, {0, 3, 1, 33},
      {0, 3, 2, 66},     {0, 1000, 9, 0},  {0, 1000, 999, 99}, {10, 20, 15, 50},
      {-10, 10, -5, 25}, {5, 5, 5, 0},     {0, 7, 7, 100},
  };
  // The percentage is (progress − min) × 100 / (max − min), cut towards zero: 0..3 at 2 gives 200
  // / 3 = 66, −10..10 at −5 gives 500 / 20 = 25, and an empty range such as 5..5 gives 0.
  for (const Case& c : cases) {
    Gauge g;
    g.setMaxValue(c.max);
    g.setMinValue(c.min);
    g.setProgress(c.progress);
    EXPECT_EQ(g.progress(), c.progress) << c.min << ".." << c.max;
    EXPECT_EQ(g.percentDone(), c.percent) << c.min << ".." << c.max << " at " << c.progress;
  }
}

TEST(Gauge, ProgressIsClampedIntoTheRange) {
  app();
  Gauge g;
  g.setProgress(150);
  EXPECT_EQ(g.progress(), 100);
  EXPECT_EQ(g.percentDone(), 100);
  g.setProgress(-5);
  EXPECT_EQ(g.progress(), 0);
  EXPECT_EQ(g.percentDone(), 0);
}

TEST(Gauge, LoweringTheMaximumLowersTheProgress) {
  app();
  Gauge g;
  g.setProgress(80);
  // Lowering the maximum below the progress pulls the progress down to 50; raising it again does
  // not bring back 80.
  g.setMaxValue(50);
  EXPECT_EQ(g.progress(), 50);
  EXPECT_EQ(g.percentDone(), 100);
  g.setMaxValue(100);
  EXPECT_EQ(g.progress(), 50);
}

TEST(Gauge, VisibleGaugeDrawsAtOnceOnlyWhenItsPercentageChanges) {
  Shown s;
  Gauge& g = *s.gauge;
  const int start = g.paintCount();
  ASSERT_GT(start, 0);  // it was drawn when the window came up

  g.setProgress(0);  // same value: nothing
  EXPECT_EQ(g.paintCount(), start);
  // A changed percentage paints synchronously, so paintCount rises without the event loop running.
  g.setProgress(1);  // drawn at once, without the event loop
  EXPECT_EQ(g.paintCount(), start + 1);
  g.setProgress(1);
  EXPECT_EQ(g.paintCount(), start + 1);
  g.setProgress(150);  // clamped to 100: drawn once
  EXPECT_EQ(g.paintCount(), start + 2);
  g.setProgress(200);  // still 100 after clamping: nothing
  EXPECT_EQ(g.paintCount(), start + 2);
  g.setMaxValue(100);  // the value it has: nothing
  EXPECT_EQ(g.paintCount(), start + 2);

  // A new value with the same percentage draws nothing.
  g.setProgress(0);
  EXPECT_EQ(g.paintCount(), start + 3);
  // With a maximum of 1000, progress 9 is still 0 %, so nothing paints; 10 is 1 % and paints.
  g.setMaxValue(1000);
  g.setProgress(9);
  EXPECT_EQ(g.percentDone(), 0);
  EXPECT_EQ(g.paintCount(), start + 3);
  g.setProgress(10);
  EXPECT_EQ(g.paintCount(), start + 4);
  s.settle();
  EXPECT_EQ(g.paintCount(), start + 4);  // nothing left pending
}

TEST(Gauge, TransferOfTwoHundredRowsDrawsOncePerPercent) {
  Shown s;
  Gauge& g = *s.gauge;
  const int start = g.paintCount();
  g.setProgress(0);
  g.setMaxValue(100);
  // row × 100 / 200 runs 0, 1, 1, 2, 2, … so each percentage from 1 to 100 is written twice but
  // paints only the first time: 100 paints.
  for (int row = 1; row <= 200; ++row) g.setProgress(row * 100 / 200);
  EXPECT_EQ(g.paintCount(), start + 100);
}

TEST(Gauge, HiddenGaugeNeverDraws) {
  Shown s(false);
  Gauge& g = *s.gauge;
  const int start = g.paintCount();
  for (int v : {10, 50, 100, 0}) g.setProgress(v);
  // Neither progress nor maximum changes paint a hidden gauge, even after the event loop runs.
  g.setMaxValue(40);
  s.settle();
  EXPECT_EQ(g.paintCount(), start);
}

TEST(Gauge, ShowingOnlySchedulesARepaint) {
  Shown s(false);
  Gauge& g = *s.gauge;
  const int start = g.paintCount();
  // Showing only schedules the repaint; the event loop does the drawing.
  g.setVisible(true);
  EXPECT_EQ(g.paintCount(), start);  // not drawn synchronously
  g.setProgress(0);                  // the same percentage: still nothing
  EXPECT_EQ(g.paintCount(), start);
  s.settle();  // the event loop draws it
  EXPECT_GT(g.paintCount(), start);
  const int shown = g.paintCount();
  g.setVisible(false);
  s.settle();
  EXPECT_EQ(g.paintCount(), shown);
}

TEST(Gauge, WriteObserverSeesEveryWriteInOrder) {
  app();
  Gauge g;
  std::vector<std::pair<std::string, int>> writes;
  g.setWriteObserver([&](const std::string& p, int v) { writes.emplace_back(p, v); });
  // The observer gets the values as written, so Progress 150 appears before clamping, and Visible
  // is reported as 1 or 0.
  g.setProgress(0);
  g.setMaxValue(100);
  g.setVisible(true);
  g.setProgress(150);
  g.setVisible(false);
  const std::vector<std::pair<std::string, int>> expected = {
      {"Progress", 0}, {"MaxValue", 100}, {"Visible", 1}, {"Progress", 150}, {"Visible", 0}};
  EXPECT_EQ(writes, expected);
}

// Pixel checks of the drawing: frame, white background, bar, inverted text.
TEST(Gauge, DrawsFrameBarAndInvertedText) {
  app();
  Gauge g;
  g.resize(393, 34);
  g.setForeColor(Qt::blue);
  QFont font("Sans");
  font.setPixelSize(11);
  font.setBold(true);
  g.setFont(font);

  // Each picture is grabbed after setting the progress and converted to RGB32 so pixels compare
  // exactly.
  auto image = [&](int progress) {
    g.setProgress(progress);
    return g.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255),
             yellow = qRgb(255, 255, 0);

  QImage zero = image(0);
  // A one-pixel black frame surrounds a white inside when the progress is zero.
  EXPECT_EQ(zero.pixel(0, 0), black);
  EXPECT_EQ(zero.pixel(392, 33), black);
  EXPECT_EQ(zero.pixel(196, 0), black);
  EXPECT_EQ(zero.pixel(5, 5), white);
  EXPECT_EQ(zero.pixel(380, 28), white);

  // At 50 % the inner width 391 gives a bar of 195 pixels, from x = 1 to 195.
  QImage half = image(50);
  EXPECT_EQ(half.pixel(1, 5), blue);
  EXPECT_EQ(half.pixel(195, 5), blue);
  EXPECT_EQ(half.pixel(196, 5), white);
  EXPECT_EQ(half.pixel(391, 5), white);
  // The text is drawn inverted: yellow where it lies over the blue bar and black where it lies
  // over white.
  int yellowOnBar = 0, blackOnWhite = 0;
  for (int y = 1; y < 33; ++y)
    for (int x = 1; x < 392; ++x) {
      const QRgb p = half.pixel(x, y);
      if (x <= 195 && p == yellow) ++yellowOnBar;
      if (x > 195 && p == black) ++blackOnWhite;
    }
  EXPECT_GT(yellowOnBar, 5);  // "50%" straddles the bar's end
  EXPECT_GT(blackOnWhite, 5);

  // At 100 % the bar reaches x = 391, the last inner column, while the frame column at x = 0 stays
  // black.
  QImage full = image(100);
  EXPECT_EQ(full.pixel(1, 5), blue);
  EXPECT_EQ(full.pixel(391, 28), blue);
  EXPECT_EQ(full.pixel(0, 5), black);
}

}  // namespace
