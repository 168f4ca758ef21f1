// The test process's one QApplication, made at the first call.
#pragma once

#include <QApplication>

namespace korvel::test {

inline QApplication& application() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "korvel_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace korvel::test
