// Program start-up: the application object and its title, the main form, and
// the message loop until the window is closed.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "dataset/dataset.h"
#include "transfer/anaform.h"
#include "ui/ui.h"

namespace {

// For the window tests only: when KORVEL_GRAB names a PNG file, the window's
// client area is grabbed from the screen once it is up, and the program ends.
void grabWhenShown(TForm1& form) {
  const char* path = std::getenv("KORVEL_GRAB");
  if (!path || !*path) return;
  const QString file = QString::fromLocal8Bit(path);
  auto* poll = new QTimer(&form);
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, &form, [&form, file, poll, waited] {
    // Wait until the window is on the screen, then give it time to paint.
    QWindow* window = form.windowHandle();
    const bool exposed = window && window->isExposed();
    if (++*waited < 200 && (!exposed || *waited < 10)) return;
    poll->stop();
    QScreen* screen = form.screen();
    const QPixmap picture = screen ? screen->grabWindow(form.winId()) : form.grab();
    picture.save(file, "PNG");
    QApplication::quit();
  });
  poll->start(100);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(korvel::ui::kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf8(korvel::ui::kApplicationTitle));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvel/KorvelConvert.png")));
  korvel::FormatSettings::current() = korvel::FormatSettings::fromEnvironment();

  {
    TForm1 form(QCoreApplication::applicationFilePath().toStdString());
    form.show();
    grabWhenShown(form);
    app.exec();
  }
  return 0;
}
