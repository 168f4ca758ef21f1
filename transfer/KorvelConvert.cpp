// Program start-up: the application object and its title, the main form, and
// the message loop until the window is closed.
#include <QApplication>
#include <QIcon>

#include "dataset/format.h"
#include "transfer/anaform.h"
#include "ui/ui.h"

int main(int, char** argv) {
  // The program takes no command-line options: the Qt library sees the
  // program's name alone, so none of its own options (geometry, caption,
  // style ...) reach the window either.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QString::fromUtf8(korvel::ui::kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf8(korvel::ui::kApplicationTitle));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvel/KorvelConvert.png")));
  // The application object has set the C library's locale from the
  // environment: the number and time separators come from there.
  korvel::FormatSettings::current() = korvel::FormatSettings::fromLocale();

  {
    TForm1 form(QCoreApplication::applicationFilePath().toStdString());
    form.show();
    app.exec();
  }
  return 0;
}
