// The program's child: the form, headless, and one measured click.
#include <strings.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "dataset/format.h"
#include "tests/bench/children.h"
#include "tests/bench/measure.h"
#include "tests/support/qt_application.h"
#include "transfer/anaform.h"
#include "ui/ui.h"

namespace korvel::bench {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Finds where the stock-card row loop ends: the loop sends the barcode
// look-up and the INSERT of each card; the first other statement after an
// INSERT begins the closing pass.
class PassSplitter {
 public:
  // Whether `statement` is the first one of the pass.
  bool startsPass(const std::string& statement) {
    if (split_) return false;
    if (startsWith(statement, "insert")) {
      seenInsert_ = true;
      return false;
    }
    if (!seenInsert_) {
      if (lookupPrefix_.empty() && statement.find("BARKODU") != std::string::npos)
        lookupPrefix_ = statement.substr(0, statement.find('\''));
      return false;
    }
    if (!lookupPrefix_.empty() && statement.compare(0, lookupPrefix_.size(), lookupPrefix_) == 0)
      return false;
    split_ = true;
    return true;
  }

 private:
  bool seenInsert_ = false, split_ = false;
  std::string lookupPrefix_;
};

}  // namespace

int runProgram(const std::string& folder, int button, bool splitAtPass,
               const std::string& statementsFile, const std::string& figuresFile) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The offscreen platform's notes would only clutter the table.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
  });
  test::application();
  FormatSettings::current() = FormatSettings::turkish();
  std::vector<std::pair<ui::BoxKind, std::string>> boxes;
  ui::MessageBoxes::setRecorder(
      [&boxes](ui::BoxKind kind, const std::string& text) { boxes.emplace_back(kind, text); });

  TForm1 form(folder + "/KorvelConvert");
  form.show();
  QCoreApplication::processEvents();
  if (!boxes.empty()) {
    std::cerr << "the form did not start cleanly: " << boxes.front().second << "\n";
    return 1;
  }
  form.Edit1->setText("1");
  QPushButton* target = button == 1   ? form.dxButton1
                        : button == 2 ? form.dxButton2
                        : button == 4 ? form.dxButton4
                                      : form.dxButton5;

  StatementWriter writer(statementsFile);
  PassSplitter splitter;
  long count = 0, split = 0;
  Sample atSplit;
  // Started before the level before the click is taken, so that its thread
  // counts in that level.
  ClickWatch watch;
  form.DATA->setStatementHook([&](const std::string& statement) {
    if (splitAtPass && splitter.startsPass(statement)) {
      atSplit = sample(&watch);
      resetPeak();
      split = count;
    }
    writer.write(statement);
    ++count;
  });

  QCoreApplication::processEvents();
  resetPeak();
  const Sample before = sample(&watch);
  target->click();
  QCoreApplication::processEvents();
  const Sample after = sample(&watch);
  form.DATA->setStatementHook({});

  // The peaks of the whole click: the higher of the loop's and the pass's.
  Sample whole = after;
  if (splitAtPass && split != 0) {
    whole.hwmKb = std::max(atSplit.hwmKb, after.hwmKb);
    whole.peakKb = std::max(atSplit.peakKb, after.peakKb);
    whole.childrenKb = std::max(atSplit.childrenKb, after.childrenKb);
    whole.scratchKb = std::max(atSplit.scratchKb, after.scratchKb);
  }
  Figures figures;
  addStretch(figures, "", before, whole);
  figures["statements"] = double(count);
  if (splitAtPass) {
    if (split == 0) {
      std::cerr << "the pass after the stock-card loop was not found\n";
      return 1;
    }
    figures["split"] = double(split);
    addStretch(figures, "loop_", before, atSplit);
    addStretch(figures, "pass_", atSplit, after);
  }
  int errors = 0;
  for (const auto& [kind, text] : boxes)
    if (kind == ui::BoxKind::Error) {
      std::cerr << "error box: " << text << "\n";
      ++errors;
    }
  writeFigures(figuresFile, figures);
  return errors == 0 ? 0 : 1;
}

}  // namespace korvel::bench
