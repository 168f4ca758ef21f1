// The transfer buttons and the frame that every transfer runs in.
#include "transfer/frame.h"

#include <QLineEdit>

#include "dataset/codepage.h"
#include "transfer/anaform.h"
#include "transfer/progress.h"

using korvel::ui::MessageBoxes;

namespace {

constexpr const char* kCompanyCodeMissing = "Şirket Kodu  Belirtmelisiniz";

// Opens a target before the count guard. A target that is not closed first may
// still hold the row that an earlier run was filling when it failed: that row
// is cancelled here, so that it never reaches the table with a later post.
void openEarlyTarget(korvel::MySqlQuery& target, bool closeFirst) {
  if (closeFirst) target.close();
  target.open();
  if (target.state() != korvel::MySqlQuery::State::Browse) target.cancel();
}

}  // namespace

void TForm1::dxButton1Click() { runTransfer(korvel::accountCardTransfer()); }

void TForm1::dxButton2Click() { runTransfer(korvel::stockCardTransfer()); }

void TForm1::dxButton4Click() { runTransfer(korvel::stockQuantityTransfer()); }

void TForm1::dxButton5Click() { runTransfer(korvel::instalmentTransfer()); }

std::string TForm1::companyCode() const { return korvel::toCodePage(Edit1->text().toStdString()); }

void TForm1::runTransfer(const korvel::TransferMember& member) {
  const korvel::TransferRun run{*this, [this] { return companyCode(); }};

  if (member.checksCompanyCode && Edit1->text().isEmpty()) {
    MessageBoxes::showMessage(kCompanyCodeMissing);
    Edit1->setFocus();
    return;
  }

  korvel::DataSet& source = *(this->*member.source);
  source.close();
  source.open();

  for (auto target : member.earlyTargets)
    openEarlyTarget(*(this->*target), member.closeEarlyTargets);

  if (source.recordCount() < member.minimumRows) {
    if (member.stopMessage) MessageBoxes::showMessage(*member.stopMessage);
    return;
  }

  if (member.lateTarget != nullptr) {
    korvel::MySqlQuery& target = *(this->*member.lateTarget);
    target.close();
    target.open();
  }

  const auto rowWork = member.startRows ? member.startRows(run) : member.rowWork;

  G3->setProgress(0);
  G3->setMaxValue(100);
  G3->setVisible(true);

  source.first();
  while (!source.eof()) {
    if (rowWork(run) == korvel::RowOutcome::EndRun) return;
    const int k = source.recNo();
    const int n = source.recordCount();
    G3->setProgress(korvel::progressValue(k, n));
    source.next();
  }

  G3->setVisible(false);
  if (member.endWork) member.endWork(run);
  if (member.closingMessage) MessageBoxes::showMessage(*member.closingMessage);
}
