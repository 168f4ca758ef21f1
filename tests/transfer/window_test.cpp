// The main window without a database: controls, fonts, stacking, tab order,
// keyboard, scroll bars, the picture, and the button that does nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/transfer/formfixture.h"

namespace {

using korvel::test::application;
using korvel::test::BoxRecorder;
using korvel::test::ProgramFolder;

// A form in an empty program folder: its start-up fails at once (no
// server.mdb), which these tests do not look at.
class Window : public ::testing::Test {
 protected:
  // Ensures the Qt application exists before any widget is made; each test builds its own form
  // through shown().
  void SetUp() override { application(); }
  TForm1& shown() {
    form_ = std::make_unique<TForm1>(folder_.programPath());
    form_->show();
    // Activation is requested and awaited for up to two seconds; if it does not come,
    // activateWindow is tried, and the focus tests then assert that the window is active.
    QApplication::setActiveWindow(form_.get());
    if (!QTest::qWaitForWindowActive(form_.get(), 2000)) form_->activateWindow();
    QApplication::processEvents();
    return *form_;
  }
  ProgramFolder folder_;
  BoxRecorder boxes_;
  // Declared last, so the form is destroyed first, before the box recorder and the program folder.
  std::unique_ptr<TForm1> form_;
};

TEST_F(Window, ControlsStandWhereTheDefinitionPutsThem) {
  TForm1& f = shown();
  struct Control {
    QWidget* widget;
    const char* name;
    QRect geometry;
    const char* text;
    int pixelHeight;
  } controls[] = {
      {f.G3, "G3", {154, 401, 393, 34}, nullptr, 11},
      {f.dxButton1, "dxButton1", {152, 8, 200, 31}, "Cari Kartları Aktar", 16},
      {f.dxButton2, "dxButton2", {152, 39, 200, 31}, "Stok Kartları  Aktar", 16},
      {f.dxButton3, "dxButton3", {377, 8, 200, 31}, "Cari Bakiyeleri Aktar", 16},
      {f.dxButton4, "dxButton4", {377, 41, 200, 31}, "Stok Miktarlarını Aktar", 16},
      {f.Edit1, "Edit1", {74, 14, 73, 21}, "1", 11},
      {f.dxButton5, "dxButton5", {151, 76, 200, 31}, "Taksitleri Aktar", 16},
  };
  // SCOPED_TRACE tags every failure with the control's name; text and button state are checked
  // only for push buttons, so G3's text stays nullptr.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.widget, nullptr);
    EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    EXPECT_EQ(c.widget->font().pixelSize(), c.pixelHeight);
    EXPECT_TRUE(c.widget->font().bold());
    EXPECT_EQ(c.widget->font().styleHint(), QFont::SansSerif);
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
      EXPECT_TRUE(b->isEnabled());
      EXPECT_FALSE(b->isDefault());
      EXPECT_FALSE(b->autoDefault());
      EXPECT_TRUE(b->isVisible());
    }
  }
  EXPECT_EQ(f.Edit1->text(), "1");
  EXPECT_FALSE(f.Edit1->isReadOnly());
  // A maximum length of at least 2^30 means the box puts no practical limit on input.
  EXPECT_GE(f.Edit1->maxLength(), 1 << 30);

  // The label sizes itself to its text, from its stored corner.
  EXPECT_EQ(f.Label1->pos(), QPoint(8, 16));
  EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Şirket Kodu"));
  // Its size equals its size hint, which is what sizing to the text means here.
  EXPECT_EQ(f.Label1->size(), f.Label1->sizeHint());
  EXPECT_EQ(f.Label1->font().pixelSize(), 11);
  EXPECT_TRUE(f.Label1->font().bold());
  EXPECT_EQ(f.Label1->buddy(), nullptr);

  // The picture fills the client area.
  EXPECT_EQ(f.Image1->geometry(), QRect(0, 0, 688, 453));
}

TEST_F(Window, WindowAndStartState) {
  TForm1& f = shown();
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("KorvelSoft Veri Aktarım"));
  EXPECT_EQ(f.pos(), QPoint(349, 126));
  EXPECT_EQ(f.size(), QSize(688, 453));
  // Form1 points at the live form while it exists and is null once it is destroyed, as the reset
  // below shows.
  EXPECT_EQ(Form1, &f);
  EXPECT_FALSE(f.G3->isVisible());
  EXPECT_EQ(f.G3->minValue(), 0);
  EXPECT_EQ(f.G3->maxValue(), 100);
  EXPECT_EQ(f.G3->progress(), 0);
  EXPECT_TRUE(f.Label1->isVisible());
  EXPECT_TRUE(f.Image1->isVisible());
  // The first button holds the focus when the window comes up.
  EXPECT_EQ(f.focusWidget(), static_cast<QWidget*>(f.dxButton1));
  form_.reset();
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(Window, StackingFollowsTheDefinitionOrder) {
  TForm1& f = shown();
  QWidget* client = f.Image1->parentWidget();
  // A widget's children list runs in stacking order, so each widget of the definition must come
  // after the one before it.
  const QObjectList& children = client->children();
  std::vector<QWidget*> order = {f.Image1,    f.G3,        f.Label1, f.dxButton1, f.dxButton2,
                                 f.dxButton3, f.dxButton4, f.Edit1,  f.dxButton5};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i]->parentWidget(), client);
    if (i > 0) {
      EXPECT_LT(children.indexOf(order[i - 1]), children.indexOf(order[i])) << i;
    }
  }
  // Picture and label take no focus; the gauge neither.
  EXPECT_EQ(f.Image1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(f.Label1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(f.G3->focusPolicy(), Qt::NoFocus);
}

TEST_F(Window, TabVisitsTheButtonsTheBoxAndTheLastButton) {
  TForm1& f = shown();
  // The key tests need an active window; the assert stops the test when the offscreen platform
  // refuses activation.
  ASSERT_TRUE(f.isActiveWindow()) << "the offscreen window did not become active";
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.dxButton1));
  // Tab skips the gauge, the label and the picture, which take no focus, and wraps from dxButton5
  // to dxButton1; Backtab walks the same cycle in reverse.
  const std::vector<QWidget*> forward = {f.dxButton2, f.dxButton3, f.dxButton4,
                                         f.Edit1,     f.dxButton5, f.dxButton1};
  for (QWidget* expected : forward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
  const std::vector<QWidget*> backward = {f.dxButton5, f.Edit1,     f.dxButton4,
                                          f.dxButton3, f.dxButton2, f.dxButton1};
  for (QWidget* expected : backward) {
    // Shift+Tab arrives in Qt as Key_Backtab with the Shift modifier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST_F(Window, EnterAndSpaceClickTheFocusedButtonOnly) {
  TForm1& f = shown();
  ASSERT_TRUE(f.isActiveWindow());
  QSignalSpy clicks3(f.dxButton3, &QPushButton::clicked);
  QSignalSpy clicks1(f.dxButton1, &QPushButton::clicked);
  f.dxButton3->setFocus();
  // Return, keypad Enter, plain Enter and Space each click the focused button once, counted by the
  // spy.
  QTest::keyClick(f.dxButton3, Qt::Key_Return);
  EXPECT_EQ(clicks3.count(), 1);
  // The Enter key of the numeric keypad is Enter too.
  QTest::keyClick(f.dxButton3, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks3.count(), 2);
  QTest::keyClick(f.dxButton3, Qt::Key_Enter);
  EXPECT_EQ(clicks3.count(), 3);
  QTest::keyClick(f.dxButton3, Qt::Key_Space);
  EXPECT_EQ(clicks3.count(), 4);
  // Enter in the box clicks nothing: there is no default button.
  f.Edit1->setFocus();
  // Because no button is default or autoDefault, Enter in the box clicks nothing; clicks1 staying
  // at zero shows that the first button is not triggered either.
  QTest::keyClick(f.Edit1, Qt::Key_Return);
  QTest::keyClick(f.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks3.count(), 4);
  EXPECT_EQ(clicks1.count(), 0);
  // A mouse click moves the focus to the button.
  QTest::mouseClick(f.dxButton3, Qt::LeftButton);
  EXPECT_EQ(clicks3.count(), 5);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.dxButton3));
}

TEST_F(Window, AccountBalanceButtonDoesNothing) {
  TForm1& f = shown();
  boxes_.clear();
  // The padded text and the gauge at 30 are states the button must leave exactly as they are.
  f.Edit1->setText("  7 ");
  f.G3->setProgress(30);
  // Both the click and a direct call of the handler are tried; neither shows a box, changes the
  // box text or the gauge, connects, or opens a dataset.
  f.dxButton3->click();
  f.dxButton3Click();
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(f.Edit1->text(), "  7 ");
  EXPECT_EQ(f.G3->progress(), 30);
  EXPECT_FALSE(f.G3->isVisible());
  EXPECT_FALSE(f.DATA->connected());
  for (korvel::DataSet* d :
       {static_cast<korvel::DataSet*>(f.Server), static_cast<korvel::DataSet*>(f.MYCARI),
        static_cast<korvel::DataSet*>(f.MYSTOK)})
    EXPECT_FALSE(d->active()) << d->name();
}

TEST_F(Window, ScrollBarsWhenSmallerThanTheControls) {
  TForm1& f = shown();
  auto* scroll = f.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Events are processed first so that the layout after a resize is applied before the scroll bars
  // are read.
  auto bars = [&] {
    QApplication::processEvents();
    return std::pair(scroll->horizontalScrollBar()->isVisible(),
                     scroll->verticalScrollBar()->isVisible());
  };
  EXPECT_EQ(bars(), std::pair(false, false));
  // The buttons need 577 x 107; the hidden gauge and the picture do not count.
  f.resize(600, 300);
  EXPECT_EQ(bars(), std::pair(false, false));
  f.resize(500, 300);
  EXPECT_EQ(bars(), std::pair(true, false));
  f.resize(600, 100);
  EXPECT_EQ(bars().second, true);
  // A visible gauge (bottom at 435) counts.
  f.resize(600, 420);
  EXPECT_EQ(bars(), std::pair(false, false));
  f.G3->setVisible(true);
  EXPECT_EQ(bars().second, true);
  f.G3->setVisible(false);
  EXPECT_EQ(bars(), std::pair(false, false));
}

// The picture's frame colour, and whether a pixel is close to it.
bool pictureEdge(QRgb p) {
  // A pixel matches when each channel is within 23 of the frame colour's, so small shifts in the
  // grabbed colour still count.
  return qAbs(qRed(p) - 0x10) < 24 && qAbs(qGreen(p) - 0x20) < 24 && qAbs(qBlue(p) - 0x40) < 24;
}

TEST_F(Window, PictureIsCentredAtItsOwnSize) {
  TForm1& f = shown();
  struct Case {
    QSize window;
    QPoint corner;
  } cases[] = {{{688, 453}, {44, 98}}, {{900, 700}, {150, 222}}, {{689, 454}, {44, 99}}};
  for (const Case& c : cases) {
    f.resize(c.window);
    QApplication::processEvents();
    // The picture widget follows the window's size while the picture keeps its own size.
    ASSERT_EQ(f.Image1->size(), c.window);
    const QImage image = f.Image1->grab().toImage();
    const QPoint p = c.corner;
    EXPECT_TRUE(pictureEdge(image.pixel(p))) << p.x() << "," << p.y();
    // Offset (599, 255) is the picture's bottom-right pixel; the four FALSE checks test one pixel
    // outside the left, top, right and bottom edges.
    EXPECT_TRUE(pictureEdge(image.pixel(p + QPoint(599, 255))));
    EXPECT_FALSE(pictureEdge(image.pixel(p - QPoint(1, 0))));
    EXPECT_FALSE(pictureEdge(image.pixel(p - QPoint(0, 1))));
    EXPECT_FALSE(pictureEdge(image.pixel(p + QPoint(600, 255))));
    EXPECT_FALSE(pictureEdge(image.pixel(p + QPoint(599, 256))));
  }
}

TEST_F(Window, DefinitionMakesEveryDatasetClosedWithItsFields) {
  // The form is built but never shown, so these checks see the state the definition alone creates.
  TForm1 fresh(folder_.programPath());
  EXPECT_EQ(fresh.programPath(), folder_.programPath());
  for (korvel::AccessDataSet* d : {fresh.Server, fresh.cariler, fresh.stoklar, fresh.taksit}) {
    EXPECT_FALSE(d->active());
    EXPECT_EQ(d->connectionString(), "");
  }
  EXPECT_EQ(fresh.Server->fields().size(), 5u);
  EXPECT_EQ(fresh.cariler->fields().size(), 20u);
  EXPECT_EQ(fresh.stoklar->fields().size(), 10u);
  EXPECT_EQ(fresh.taksit->fields().size(), 6u);
  EXPECT_EQ(fresh.taksitad->fieldName(), "adı");
  EXPECT_EQ(fresh.Serverserverport->kind(), korvel::FieldKind::WideString);
  EXPECT_EQ(fresh.component("BARKODDSDesigner2BIRIM")->fieldName(), "2BIRIM");
  // An unknown component name gives nullptr rather than an error.
  EXPECT_EQ(fresh.component("nothing"), nullptr);
  EXPECT_EQ(fresh.MYSTOK->fields().size(), 20u);
  EXPECT_EQ(fresh.BARKOD->fields().size(), 115u);
  EXPECT_TRUE(fresh.MYCARI->fields().empty());
  EXPECT_EQ(fresh.MYSTOKSIRKOD->dataSet(), fresh.MYSTOK);
  EXPECT_EQ(fresh.KREDISIRA->required(), true);
  EXPECT_EQ(fresh.DATA->name(), "DATA");
  EXPECT_FALSE(fresh.DATA->connected());
  EXPECT_EQ(fresh.DATA->port(), 3306);
  // The port and timeout in the parameter list agree with port() and connectionTimeout(); no host
  // or database name is set.
  EXPECT_EQ(fresh.DATA->params(), (std::vector<std::string>{"Port=3306", "TIMEOUT=30"}));
  EXPECT_EQ(fresh.DATA->connectionTimeout(), 30);
  EXPECT_EQ(fresh.DATA->databaseName(), "");
  EXPECT_EQ(fresh.DATA->host(), "");
}

}  // namespace
