// The transfer frame: what one transfer button does, step by step, with each
// transfer's settings held as data.
//
// A run: the company-code check (for the members that have it); the source
// closed and opened again; the early targets opened; the count guard; the late
// targets closed and opened again; the gauge started at 0 of 100 and shown;
// then for every source row the member's row work, the progress step and the
// move to the next row; at the end the gauge hidden, the member's end work and
// its closing message.
//
// Nothing is caught: an error ends the run at once and goes to the window's
// default handler. Rows posted before stay, the row being filled stays
// unposted in its dataset, and a gauge already shown stays visible.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transfer/anaform.h"

namespace korvel {

// What the member's work can use during a run.
struct TransferRun {
  TForm1& form;
  // The company code: Edit1's text, read anew at every call.
  std::function<std::string()> companyCode;
};

// What a row's work tells the frame.
enum class RowOutcome {
  Continue,  // progress step, next row
  EndRun,    // end the handler now (the gauge stays as it is)
};

struct TransferMember {
  // The source query, closed and opened again at every run.
  AccessDataSet* TForm1::*source = nullptr;
  // Whether an empty company code ends the run before anything is touched.
  bool checksCompanyCode = true;
  // Targets opened before the count guard, in order. With closeEarlyTargets a
  // target is closed first (dropping any unposted row); without it an open
  // target is left as it is, save that a row an aborted run left unposted in
  // it is cancelled.
  std::vector<MySqlQuery * TForm1::*> earlyTargets;
  bool closeEarlyTargets = true;
  // The target closed and opened again after the count guard, if any.
  MySqlQuery* TForm1::*lateTarget = nullptr;
  // The run goes on when the source has at least this many rows.
  int minimumRows = 1;
  // Shown when the guard stops the run; none: the run ends silently.
  std::optional<std::string> stopMessage;
  // The work for the current source row, before its progress step.
  std::function<RowOutcome(const TransferRun&)> rowWork;
  // Once the targets are open, before the first row: the row work of this run,
  // which takes rowWork's place (it may hold what the open made, such as the
  // target's fields). May be empty.
  std::function<std::function<RowOutcome(const TransferRun&)>(const TransferRun&)> startRows;
  // After the loop, once the gauge is hidden; may be empty.
  std::function<void(const TransferRun&)> endWork;
  // Shown last; none: the run ends without a message.
  std::optional<std::string> closingMessage;
};

// The four transfers.
const TransferMember& accountCardTransfer();    // carikartlar into firma
const TransferMember& stockCardTransfer();      // stoklar into stok
const TransferMember& stockQuantityTransfer();  // stoklar into stkdet and stkfis
const TransferMember& instalmentTransfer();     // taksit into kredistkdet

// The message for a barcode already in use under the company code.
std::string barcodeInUseMessage(const std::string& barcode, const std::string& productName);
// The text without the characters of code 32 and below at both ends.
std::string trimControls(const std::string& text);

}  // namespace korvel
