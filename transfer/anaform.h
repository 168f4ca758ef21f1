// The main window, Form1 of class TForm1: its controls, the datasets and the
// MySQL connection of its definition, the persistent fields the code uses,
// and its event handlers.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/access.h"
#include "dataset/dataset.h"
#include "mysql/database.h"
#include "mysql/query.h"
#include "ui/ui.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {
struct TransferMember;
}

// The persistent fields that handlers use, by component name.
// clang-format off
#define KORVEL_USED_FIELDS(X)                                                                     \
  X(Serverdatabasename) X(Serverusername) X(Serverpassword) X(ServerHost_IP) X(Serverserverport) \
  X(carilerKODU) X(carilerUNVANI) X(carilerADRES) X(carilerILCE) X(carilerSEHIR)                  \
  X(carilerVERGIDAIRESI) X(carilerVERGINO) X(carilerYETKILI) X(carilerTELEFON1)                  \
  X(carilerTELEFON2) X(carilerFAX) X(carilerWEBADRESI) X(carilerESKIKODU) X(carilerHESAPTURU)    \
  X(stoklarSTOKKODU) X(stoklarBARKODU) X(stoklarSTOKADI) X(stoklarBIRIM) X(stoklarKDV)            \
  X(stoklarALISFIYATI) X(stoklarSATISFIYATI) X(stoklarMIKTARI) X(stoklarGRUPKODU)                 \
  X(stoklarGRUPKODU2)                                                                             \
  X(taksitkodu) X(taksitad) X(taksitVade) X(taksitTutar) X(taksitTahsilat) X(taksitKalan)         \
  X(MYSTOKSIRKOD) X(MYSTOKKODU) X(MYSTOKADI) X(MYSTOKBIRIM) X(MYSTOKGRUPKODU)                     \
  X(MYSTOKGRUPKODU1) X(MYSTOKGRUPKODU2) X(MYSTOKKDV) X(MYSTOKALISFIYAT) X(MYSTOKSFIYAT1)          \
  X(MYSTOKSFIYAT1TEMP) X(MYSTOKUSER) X(MYSTOKMUHKODU) X(MYSTOKBARKODU) X(MYSTOKOZELKODU)          \
  X(MYSTOKDOVIZTURU) X(MYSTOKSTOKTIPKODU) X(MYSTOKSTOKTIP_ADI)                                    \
  X(BARKODADI) X(STOKKODSIRA) X(STOKKODALAN)                                                      \
  X(MYSTOKACILISDETAYSIRKOD) X(MYSTOKACILISDETAYFISTUR) X(MYSTOKACILISDETAYFISNO)                 \
  X(MYSTOKACILISDETAYFATNO) X(MYSTOKACILISDETAYFISTAR) X(MYSTOKACILISDETAYFIRKOD)                 \
  X(MYSTOKACILISDETAYMALKODU) X(MYSTOKACILISDETAYMALADI) X(MYSTOKACILISDETAYBIRIMI)               \
  X(MYSTOKACILISDETAYKDV) X(MYSTOKACILISDETAYMIKTAR) X(MYSTOKACILISDETAYFIYATI)                   \
  X(MYSTOKACILISDETAYTUTAR) X(MYSTOKACILISDETAYSATICIKODU) X(MYSTOKACILISDETAYDEPOKODU)           \
  X(MYSTOKACILISDETAYSTOKGRUPKODU) X(MYSTOKACILISDETAYSTOKGRUPKODU1)                              \
  X(MYSTOKACILISDETAYSTOKGRUPKODU2) X(MYSTOKACILISDETAYDOVIZTURU) X(MYSTOKACILISDETAYDOVIZKURU)   \
  X(MYSTOKACILISDETAYHESAPTURU) X(MYSTOKACILISDETAYMERKEZHESAP) X(MYSTOKACILISDETAYFIRMAGRUPKODU) \
  X(MYSTOKACILISDETAYFIRMAALTGRUPKODU) X(MYSTOKACILISDETAYFIRMAALTGRUPKODU1)                      \
  X(MYSTOKACILISDETAYFIRMAALTGRUPKODU2)                                                           \
  X(MYSTOKACILISFISSIRKOD) X(MYSTOKACILISFISFISTUR) X(MYSTOKACILISFISFISNO)                       \
  X(MYSTOKACILISFISFATNO) X(MYSTOKACILISFISFISTAR) X(MYSTOKACILISFISFIRKOD)                       \
  X(MYSTOKACILISFISUSER) X(MYSTOKACILISFISDOVIZTURU) X(MYSTOKACILISFISDOVIZKUR)                   \
  X(KREDISIRKOD) X(KREDIFISTUR) X(KREDIFISNO) X(KREDIMAKBUZNO) X(KREDISIRA) X(KREDIFISTAR)        \
  X(KREDIFIRKOD) X(KREDIFATNO) X(KREDIFATSNO) X(KREDIVADETAR) X(KREDIDURUM) X(KREDISENETTUTARI)   \
  X(KREDIFIRMAADI) X(KREDIODENEN) X(KREDIKALAN) X(KREDIDOVIZTURU)
// clang-format on

class TForm1 : public QWidget {
 public:
  // Creates every control, dataset, field and the connection from the form
  // definition; opens nothing. programPath: the running program file.
  explicit TForm1(std::string programPath, QWidget* parent = nullptr);
  ~TForm1() override;

  // Event handlers.
  void FormShow();
  void dxButton1Click();
  void dxButton2Click();
  void dxButton3Click();
  void dxButton4Click();
  void dxButton5Click();

  // Controls.
  QWidget* Image1 = nullptr;
  korvel::ui::Gauge* G3 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* dxButton1 = nullptr;
  QPushButton* dxButton2 = nullptr;
  QPushButton* dxButton3 = nullptr;
  QPushButton* dxButton4 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* dxButton5 = nullptr;

  // The Access datasets and the MySQL connection.
  korvel::AccessDataSet* Server = nullptr;
  korvel::AccessDataSet* cariler = nullptr;
  korvel::AccessDataSet* stoklar = nullptr;
  korvel::AccessDataSet* taksit = nullptr;
  korvel::MySqlDatabase* DATA = nullptr;

  // The MySQL datasets.
  korvel::MySqlQuery* MYCARI = nullptr;
  korvel::MySqlQuery* MYSTOK = nullptr;
  korvel::MySqlQuery* BARKOD = nullptr;
  korvel::MySqlQuery* STOKKOD = nullptr;
  korvel::MySqlQuery* MYSTOKACILISFIS = nullptr;
  korvel::MySqlQuery* MYSTOKACILISDETAY = nullptr;
  korvel::MySqlQuery* KREDI = nullptr;
  korvel::MySqlQuery* MYCARIACILISFIS = nullptr;
  korvel::MySqlQuery* MYCARIACILISDETAY = nullptr;
  korvel::MySqlQuery* carihareket = nullptr;
  korvel::MySqlQuery* beyanfis = nullptr;
  korvel::MySqlQuery* stok = nullptr;

  // Persistent fields used by the handlers.
#define KORVEL_DECLARE_FIELD(n) korvel::Field* n = nullptr;
  KORVEL_USED_FIELDS(KORVEL_DECLARE_FIELD)
#undef KORVEL_DECLARE_FIELD

  // Any persistent field by component name (nullptr when there is none).
  korvel::Field* component(const std::string& name) const;
  // The program file this form was made for.
  const std::string& programPath() const { return programPath_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The transfer frame (frame.cpp) and the members' row work (transfers.cpp).
  void runTransfer(const korvel::TransferMember& member);
  std::string companyCode() const;

  // Datasets and fields from the definition's lists (anaform.cpp).
  void createDataSets();
  void registerField(korvel::Field& field);

  std::string programPath_;
  bool shown_ = false;
  std::map<std::string, korvel::Field*> fieldsByName_;
  std::vector<std::unique_ptr<korvel::AccessDataSet>> accessDataSets_;
  std::unique_ptr<korvel::MySqlDatabase> data_;
  std::vector<std::unique_ptr<korvel::MySqlQuery>> mySqlDataSets_;
};

// The main form, while it exists.
extern TForm1* Form1;
