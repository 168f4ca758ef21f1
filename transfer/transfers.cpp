// The four transfers: each one's settings in the frame and its row work.
#include <array>

#include "dataset/codepage.h"
#include "dataset/dates.h"
#include "transfer/frame.h"
#include "transfer/progress.h"

namespace korvel {

using ui::MessageBoxes;

namespace {

// ---------------------------------------------------------------------------
// Account cards: one firma row per carikartlar row, the 27 columns found by
// name among the fields that MYCARI made when it opened.
namespace firma {
// Each enumerator indexes both kNames and the held pointers, so its position must match the name
// at the same place in kNames; kCount stays last because it sizes both arrays.
enum Column : size_t {
  SIRKOD,
  MUHKODU,
  KEFILUNVANI,
  FIRKOD,
  FIRMAADI,
  YETKILI,
  ADRES1,
  WEB,
  TELEFON1,
  TELEFON2,
  FAX,
  VDAIRE,
  VNO,
  FGRUP,
  HESAPTURU,
  ILCE,
  SEHIR,
  SATISSORUMLUSU,
  MERKEZHESAP,
  ACILISTARIHI,
  DOVIZCINSI,
  OZELKOD,
  HESAPTUR,
  SATICIKODU,
  FIRMAALTGRUP,
  FIRMAALTGRUP1,
  YERLESIM,
  kCount
};
constexpr std::array<const char*, kCount> kNames = {
    "SIRKOD",       "MUHKODU",       "KEFILUNVANI", "FIRKOD",   "FIRMAADI", "YETKILI",
    "ADRES1",       "WEB",           "TELEFON1",    "TELEFON2", "FAX",      "VDAIRE",
    "VNO",          "FGRUP",         "HESAPTURU",   "ILCE",     "SEHIR",    "SATISSORUMLUSU",
    "MERKEZHESAP",  "ACILISTARIHI",  "DOVIZCINSI",  "OZELKOD",  "HESAPTUR", "SATICIKODU",
    "FIRMAALTGRUP", "FIRMAALTGRUP1", "YERLESIM"};
}  // namespace firma

// The fields stay as the open made them until MYCARI closes, so the run looks
// them up once. A column that has no field raises the look-up's error ("MYCARI:
// Field 'X' not found") in its turn: in the first row, after the append.
std::function<RowOutcome(const TransferRun&)> accountCardRows(const TransferRun& run) {
  // held is copied into the row work, and target is captured by reference to the form's MYCARI, so
  // the look-ups made here serve every row of this run.
  MySqlQuery& target = *run.form.MYCARI;
  std::array<Field*, firma::kCount> held{};
  for (size_t i = 0; i < firma::kCount; ++i) held[i] = target.findField(firma::kNames[i]);

  return [&target, held](const TransferRun& run) {
    TForm1& f = run.form;
    // The pointer found at the start is used when there is one; otherwise fieldByName is called
    // for that column in every row.
    const auto column = [&](firma::Column c) -> Field& {
      return held[c] ? *held[c] : target.fieldByName(firma::kNames[c]);
    };
    using namespace firma;
    // The append comes before any column is set, so a failing look-up leaves the appended row
    // unposted; MYCARI, being the late target, is closed and opened again at the next run.
    target.append();
    column(SIRKOD).setText(run.companyCode());
    // VERGINO is written twice, here and into VNO.
    column(MUHKODU).setText(f.carilerVERGINO->text());
    column(KEFILUNVANI).setText(f.carilerESKIKODU->text());
    column(FIRKOD).setText(f.carilerKODU->text());
    column(FIRMAADI).setText(f.carilerUNVANI->text());
    column(YETKILI).setText(f.carilerYETKILI->text());
    column(ADRES1).setText(f.carilerADRES->text());
    column(WEB).setText(f.carilerWEBADRESI->text());
    column(TELEFON1).setText(f.carilerTELEFON1->text());
    column(TELEFON2).setText(f.carilerTELEFON2->text());
    column(FAX).setText(f.carilerFAX->text());
    column(VDAIRE).setText(f.carilerVERGIDAIRESI->text());
    column(VNO).setText(f.carilerVERGINO->text());
    column(FGRUP).setText("0");
    // The same source field goes in as an integer here and as text into HESAPTUR.
    column(HESAPTURU).setAsVariant(Variant{f.carilerHESAPTURU->asInteger()});
    column(ILCE).setAsVariant(Variant{f.carilerILCE->text()});
    column(SEHIR).setText(f.carilerSEHIR->text());
    column(SATISSORUMLUSU).setText("0");
    column(MERKEZHESAP).setText("0");
    column(ACILISTARIHI).setAsVariant(Variant{DateValue{today()}});
    column(DOVIZCINSI).setText("TL");
    column(OZELKOD).setText("0");
    column(HESAPTUR).setText(f.carilerHESAPTURU->text());
    column(SATICIKODU).setText("0");
    column(FIRMAALTGRUP).setText("0");
    column(FIRMAALTGRUP1).setText("0");
    column(YERLESIM).setText("0");
    // Each row is posted on its own, so an error in a later row leaves the earlier rows stored.
    target.post();
    return RowOutcome::Continue;
  };
}

// ---------------------------------------------------------------------------
// Stock cards: the barcode look-up, then one stok row per stoklar row.
RowOutcome stockCardRow(const TransferRun& run) {
  TForm1& f = run.form;

  // BARKOD is closed before its parameters change, so the open below runs the query with this
  // row's values.
  f.BARKOD->close();
  // The code as the new row's SIRKOD keeps it, so that a code longer than the
  // field finds the rows written under it.
  std::string code = run.companyCode();
  // A positive size shorter than the code cuts it to its first size characters, counted in UTF-8:
  // with size 3, "ABCDE" becomes "ABC". A size of 0 leaves the code whole.
  const int size = f.MYSTOKSIRKOD->size();
  if (size > 0 && utf8Length(code) > static_cast<size_t>(size))
    code = utf8Left(code, static_cast<size_t>(size));
  f.BARKOD->setParamText("XSIRKOD", code);
  // The barcode is trimmed the same way as the value that is written to MYSTOKBARKODU, so the
  // look-up matches what would be stored.
  f.BARKOD->setParamText("XBARKOD", trimControls(f.stoklarBARKODU->text()));
  f.BARKOD->open();
  // Any match ends the whole run: rows posted before stay, the gauge stays visible, and neither
  // copyStockSequence nor the closing message runs.
  if (f.BARKOD->recordCount() > 0) {
    MessageBoxes::showMessage(barcodeInUseMessage(f.stoklarBARKODU->text(), f.BARKODADI->text()));
    return RowOutcome::EndRun;
  }

  f.MYSTOK->append();
  // The full code is written here; the field keeps only what its size allows, which is the reason
  // for the cut above.
  f.MYSTOKSIRKOD->setText(run.companyCode());
  f.MYSTOKKODU->setText("");
  f.MYSTOKADI->setText(f.stoklarSTOKADI->text());
  f.MYSTOKBIRIM->setText(f.stoklarBIRIM->text());
  // A stock item with a group code brings its first and second group codes; one without gets zeros
  // in all three.
  if (!f.stoklarGRUPKODU->text().empty()) {
    f.MYSTOKGRUPKODU->setText(f.stoklarGRUPKODU->text());
    f.MYSTOKGRUPKODU1->setText(f.stoklarGRUPKODU2->text());
    f.MYSTOKGRUPKODU2->setText("0");
  } else {
    f.MYSTOKGRUPKODU->setText("0");
    f.MYSTOKGRUPKODU1->setAsFloat(0);
    f.MYSTOKGRUPKODU2->setAsFloat(0);
  }
  f.MYSTOKKDV->setText(f.stoklarKDV->text());
  f.MYSTOKALISFIYAT->setText(f.stoklarALISFIYATI->text());
  f.MYSTOKSFIYAT1TEMP->setText(f.stoklarSATISFIYATI->text());
  f.MYSTOKUSER->setText("1");
  f.MYSTOKMUHKODU->setText("1");
  // This must follow the write to SFIYAT1TEMP, because the sale price reaches SFIYAT1 as that
  // field's float reading of the source text.
  f.MYSTOKSFIYAT1->setAsFloat(f.MYSTOKSFIYAT1TEMP->asFloat());
  f.MYSTOKBARKODU->setText(trimControls(f.stoklarBARKODU->text()));
  f.MYSTOKOZELKODU->setText("1");
  f.MYSTOKDOVIZTURU->setText("TL");
  f.MYSTOKSTOKTIPKODU->setText("0");
  f.MYSTOKSTOKTIP_ADI->setText("MAMÜL");
  f.MYSTOK->post();
  return RowOutcome::Continue;
}

// Every row of stok, of every company code, gets ALAN = SIRA.
void copyStockSequence(const TransferRun& run) {
  TForm1& f = run.form;
  // STOKKOD is reopened so that its query sees the stok rows just posted by this run.
  f.STOKKOD->close();
  f.STOKKOD->open();
  f.STOKKOD->first();
  while (!f.STOKKOD->eof()) {
    // Each row is edited and posted before moving on, so an error partway leaves the rows before
    // it already updated.
    f.STOKKOD->edit();
    f.STOKKODALAN->setText(f.STOKKODSIRA->text());
    f.STOKKOD->post();
    f.STOKKOD->next();
  }
}

// ---------------------------------------------------------------------------
// Stock quantities: an opening line for each stock item with a positive
// quantity; the voucher's header after the loop.
constexpr double kOpeningVoucherType = 224;

RowOutcome stockQuantityRow(const TransferRun& run) {
  TForm1& f = run.form;
  const int32_t quantity = f.stoklarMIKTARI->asInteger();
  // A quantity of zero or below adds no line, but the frame still takes the progress step for the
  // row.
  if (quantity <= 0) return RowOutcome::Continue;

  f.MYSTOKACILISDETAY->append();
  f.MYSTOKACILISDETAYSIRKOD->setText(run.companyCode());
  // The header written after the loop uses the same type, voucher number and invoice number, which
  // ties the lines to it.
  f.MYSTOKACILISDETAYFISTUR->setAsFloat(kOpeningVoucherType);
  f.MYSTOKACILISDETAYFISNO->setAsFloat(1);
  f.MYSTOKACILISDETAYFATNO->setAsFloat(1);
  f.MYSTOKACILISDETAYFISTAR->setAsDateTime(today());
  f.MYSTOKACILISDETAYFIRKOD->setAsFloat(0);
  f.MYSTOKACILISDETAYMALKODU->setText(f.stoklarSTOKKODU->text());
  f.MYSTOKACILISDETAYMALADI->setText(f.stoklarSTOKADI->text());
  f.MYSTOKACILISDETAYBIRIMI->setAsString(f.stoklarBIRIM->text());
  f.MYSTOKACILISDETAYKDV->setText(f.stoklarKDV->text());
  f.MYSTOKACILISDETAYMIKTAR->setAsFloat(quantity);
  f.MYSTOKACILISDETAYFIYATI->setText(f.stoklarALISFIYATI->text());
  // The price is read back from the field that was just set, so the amount uses the field's own
  // conversion of the text. For example, quantity 3 at 2.5 gives 7.5.
  f.MYSTOKACILISDETAYTUTAR->setAsFloat(
      extendedProduct(quantity, f.MYSTOKACILISDETAYFIYATI->asFloat()));
  f.MYSTOKACILISDETAYSATICIKODU->setAsFloat(0);
  f.MYSTOKACILISDETAYDEPOKODU->setAsFloat(0);
  f.MYSTOKACILISDETAYSTOKGRUPKODU->setAsFloat(f.stoklarGRUPKODU->asInteger());
  f.MYSTOKACILISDETAYSTOKGRUPKODU1->setAsFloat(0);
  f.MYSTOKACILISDETAYSTOKGRUPKODU2->setAsFloat(0);
  f.MYSTOKACILISDETAYDOVIZTURU->setText("TL");
  f.MYSTOKACILISDETAYDOVIZKURU->setAsFloat(1);
  f.MYSTOKACILISDETAYHESAPTURU->setAsFloat(0);
  f.MYSTOKACILISDETAYMERKEZHESAP->setAsFloat(0);
  f.MYSTOKACILISDETAYFIRMAGRUPKODU->setAsFloat(0);
  f.MYSTOKACILISDETAYFIRMAALTGRUPKODU->setAsFloat(0);
  f.MYSTOKACILISDETAYFIRMAALTGRUPKODU1->setAsFloat(0);
  f.MYSTOKACILISDETAYFIRMAALTGRUPKODU2->setAsFloat(0);
  f.MYSTOKACILISDETAY->post();
  return RowOutcome::Continue;
}

// This is the end work of the stock-quantity member. It runs once after the loop, even when every
// quantity was zero or below and no line was written.
void writeOpeningHeader(const TransferRun& run) {
  TForm1& f = run.form;
  f.MYSTOKACILISFIS->append();
  f.MYSTOKACILISFISSIRKOD->setText(run.companyCode());
  f.MYSTOKACILISFISFISTUR->setAsFloat(kOpeningVoucherType);
  f.MYSTOKACILISFISFISNO->setAsFloat(1);
  f.MYSTOKACILISFISFATNO->setAsFloat(1);
  f.MYSTOKACILISFISFISTAR->setAsDateTime(today());
  f.MYSTOKACILISFISFIRKOD->setAsFloat(0);
  f.MYSTOKACILISFISUSER->setAsString("1");
  f.MYSTOKACILISFISDOVIZTURU->setText("TL");
  f.MYSTOKACILISFISDOVIZKUR->setAsFloat(1);
  f.MYSTOKACILISFIS->post();
}

// ---------------------------------------------------------------------------
// Instalments: one kredistkdet row per taksit row, to be paid, under company 1.
RowOutcome instalmentRow(const TransferRun& run) {
  TForm1& f = run.form;
  f.KREDI->append();
  // The company code is always "1" here; Edit1 is never read, and this member skips the
  // company-code check.
  f.KREDISIRKOD->setAsString("1");
  f.KREDIFISTUR->setAsFloat(20);
  f.KREDIFISNO->setAsFloat(1);
  f.KREDIMAKBUZNO->setAsFloat(1);
  // The row number is the source row's position: the third taksit row gets 3.
  f.KREDISIRA->setAsFloat(f.taksit->recNo());
  f.KREDIFISTAR->setAsDateTime(today());
  f.KREDIFIRKOD->setAsFloat(f.taksitkodu->asFloat());
  f.KREDIFATNO->setAsFloat(1);
  f.KREDIFATSNO->setAsFloat(1);
  f.KREDIVADETAR->setAsDateTime(f.taksitVade->asDateTime());
  f.KREDIDURUM->setAsString("ÖDENECEK");
  f.KREDISENETTUTARI->setAsFloat(f.taksitTutar->asFloat());
  f.KREDIFIRMAADI->setAsString(f.taksitad->text());
  f.KREDIODENEN->setAsFloat(f.taksitTahsilat->asFloat());
  f.KREDIKALAN->setAsFloat(f.taksitKalan->asFloat());
  f.KREDIDOVIZTURU->setAsString("TL");
  f.KREDI->post();
  return RowOutcome::Continue;
}

}  // namespace

// ---------------------------------------------------------------------------
// The member table.

const TransferMember& accountCardTransfer() {
  // The static member is built on the first call and the same object is returned ever after. Its
  // row work comes only from startRows, which is why rowWork is null.
  static const TransferMember member{
      .source = &TForm1::cariler,
      .checksCompanyCode = true,
      .earlyTargets = {},
      .closeEarlyTargets = true,
      .lateTarget = &TForm1::MYCARI,
      .minimumRows = 1,
      .stopMessage = "Aktarılacak Bilgi Yok",
      .rowWork = nullptr,
      .startRows = accountCardRows,
      .endWork = nullptr,
      .closingMessage = "Cari Hesap Kartları  Aktarıldı",
  };
  return member;
}

const TransferMember& stockCardTransfer() {
  static const TransferMember member{
      .source = &TForm1::stoklar,
      .checksCompanyCode = true,
      .earlyTargets = {},
      .closeEarlyTargets = true,
      .lateTarget = &TForm1::MYSTOK,
      .minimumRows = 1,
      .stopMessage = "Aktarılacak Bilgi Yok",
      .rowWork = stockCardRow,
      .startRows = nullptr,
      .endWork = copyStockSequence,
      .closingMessage = "Stok Kartları Aktarıldı",
  };
  return member;
}

const TransferMember& stockQuantityTransfer() {
  // This member needs at least two stoklar rows, so a single row stops the run with the message.
  // Its early targets stay open across runs, and it shows no closing message.
  static const TransferMember member{
      .source = &TForm1::stoklar,
      .checksCompanyCode = true,
      .earlyTargets = {&TForm1::MYSTOKACILISDETAY, &TForm1::MYSTOKACILISFIS},
      .closeEarlyTargets = false,
      .lateTarget = nullptr,
      .minimumRows = 2,
      .stopMessage = "Aktarılacak Stok Miktarları  Yok",
      .rowWork = stockQuantityRow,
      .startRows = nullptr,
      .endWork = writeOpeningHeader,
      .closingMessage = std::nullopt,
  };
  return member;
}

const TransferMember& instalmentTransfer() {
  // This member has no stop message, so an empty taksit ends the run silently, before the gauge is
  // shown.
  static const TransferMember member{
      .source = &TForm1::taksit,
      .checksCompanyCode = false,
      .earlyTargets = {&TForm1::KREDI},
      .closeEarlyTargets = true,
      .lateTarget = nullptr,
      .minimumRows = 1,
      .stopMessage = std::nullopt,
      .rowWork = instalmentRow,
      .startRows = nullptr,
      .endWork = nullptr,
      .closingMessage = "Taksitler Aktarıldı",
  };
  return member;
}

// ---------------------------------------------------------------------------

std::string barcodeInUseMessage(const std::string& barcode, const std::string& productName) {
  // No space is put after the barcode: "123" gives "123nolu Barkod …".
  return barcode + "nolu Barkod " + productName + " isim li ürün için kullanılmıştır.";
}

std::string trimControls(const std::string& text) {
  // The comparison is on unsigned bytes, so UTF-8 bytes (0x80 and above) are never trimmed.
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isControl(text[begin])) ++begin;
  while (end > begin && isControl(text[end - 1])) --end;
  // For example, "\t 123 \r\n" gives "123", and a text made only of such characters gives "".
  return text.substr(begin, end - begin);
}

}  // namespace korvel
