// The window's captions fit their controls in the font that the machine
// actually gives the window: every button's caption with the margins its
// style leaves, and the label beside the company-code box without running
// under it. A machine without the fonts the window asks for falls back to a
// wider sans and fails here.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "tests/transfer/formfixture.h"

namespace {

using korvel::test::application;
using korvel::test::BoxRecorder;
using korvel::test::ProgramFolder;

std::string describe(const QWidget* widget) {
  const QFontInfo info(widget->font());
  return widget->objectName().toStdString() + " in " + info.family().toStdString() + " " +
         info.styleName().toStdString() + " " + std::to_string(info.pixelSize()) + " px";
}

// A form in an empty program folder; the box of its failed start-up is
// recorded, not shown.
class Captions : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    form_ = std::make_unique<TForm1>(folder_.programPath());
    form_->show();
    QApplication::processEvents();
  }
  ProgramFolder folder_;
  BoxRecorder boxes_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(Captions, EveryButtonCaptionFitsWithTheStylesMargins) {
  for (QPushButton* button :
       {form_->dxButton1, form_->dxButton2, form_->dxButton3, form_->dxButton4, form_->dxButton5}) {
    SCOPED_TRACE(describe(button));
    // What the style asks around a caption of this size: frame and margins.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = QStyleOptionButton::None;
    const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const QSize needed =
        button->style()->sizeFromContents(QStyle::CT_PushButton, &option, caption, button);
    EXPECT_LE(needed.width(), button->width()) << "caption " << caption.width() << " px wide";
    EXPECT_LE(needed.height(), button->height()) << "caption " << caption.height() << " px high";
    // And the area the style draws the caption in holds the caption's ink.
    option.rect = button->rect();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QRect ink = button->fontMetrics().boundingRect(button->text());
    EXPECT_LE(ink.width(), contents.width());
  }
}

TEST_F(Captions, LabelEndsBeforeTheCompanyCodeBox) {
  QLabel* label = form_->Label1;
  SCOPED_TRACE(describe(label));
  const QFontMetrics metrics(label->font());
  const QRect ink = metrics.boundingRect(label->text());
  // The label is as wide as its text and ends left of the box.
  EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
  EXPECT_GE(label->width(), ink.right() + 1);
  EXPECT_LE(label->x() + label->width(), form_->Edit1->x());
  EXPECT_LE(label->x() + ink.right() + 1, form_->Edit1->x());
}

TEST_F(Captions, CompanyCodeBoxHoldsALineOfItsFont) {
  QLineEdit* box = form_->Edit1;
  SCOPED_TRACE(describe(box));
  EXPECT_LE(box->minimumSizeHint().height(), box->height());
}

}  // namespace
