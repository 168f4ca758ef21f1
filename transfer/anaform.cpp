// The main window: controls as the form definition places them, the datasets
// and the MySQL connection made from the definition's lists, and the start-up
// connection run when the window is about to be shown.
#include "transfer/anaform.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <limits>
#include <map>
#include <stdexcept>

#include "dataset/numbers.h"
#include "transfer/formdef.h"

TForm1* Form1 = nullptr;

// The picture and the icon are built into the form's library.
static void initResources() { Q_INIT_RESOURCE(korvel); }

namespace {

// "MS Sans Serif" where it exists, else the nearest sans font, at a height in
// pixels: fonts of its metrics first, then a condensed sans whose widths are
// close to it.
QFont formFont(int pixelHeight, bool bold) {
  static const bool substituted = [] {
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
         QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
         QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)substituted;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// A push button that also clicks on Enter while it has the focus (Space is
// the button's own); never the window's default button. The keypad's Enter
// comes with the keypad modifier and is Enter all the same.
class PushButton : public QPushButton {
 public:
  PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// The picture control: its JPEG at its own size, centred, never scaled; where
// the control is smaller the picture is cut equally on both sides.
class PictureBox : public QWidget {
 public:
  explicit PictureBox(QWidget* parent)
      : QWidget(parent), picture_(QStringLiteral(":/korvel/Image1.jpg")) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawPixmap((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
  }

 private:
  QPixmap picture_;
};

// The client area: the picture fills it; its minimum size is what the visible
// controls other than the picture need, so that the scroll area shows scroll
// bars when the window gets smaller than that.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  void setPicture(QWidget* picture) { picture_ = picture; }
  void watch(QWidget* control) { control->installEventFilter(this); }
  void updateExtent() {
    QSize extent(0, 0);
    for (QObject* child : children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w == picture_ || w->isHidden()) continue;
      extent = extent.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
    }
    setMinimumSize(extent);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (picture_) picture_->setGeometry(rect());
    QWidget::resizeEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
      updateExtent();
    return QWidget::eventFilter(watched, event);
  }

 private:
  QWidget* picture_ = nullptr;
};

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

}  // namespace

TForm1::TForm1(std::string programPath, QWidget* parent)
    : QWidget(parent), programPath_(std::move(programPath)) {
  Form1 = this;
  initResources();
  setWindowTitle(QString::fromUtf8(korvel::ui::kApplicationTitle));
  setFont(formFont(11, false));

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  auto* client = new ClientArea;
  client->setObjectName(QStringLiteral("client"));

  // The controls in the definition's order, which is also their stacking order.
  auto* picture = new PictureBox(client);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setGeometry(0, 0, 688, 453);
  client->setPicture(picture);
  Image1 = picture;

  G3 = new korvel::ui::Gauge(client);
  G3->setObjectName(QStringLiteral("G3"));
  G3->setGeometry(154, 401, 393, 34);
  G3->setFont(formFont(11, true));
  G3->setForeColor(Qt::blue);
  G3->setMinValue(0);
  G3->setMaxValue(100);
  G3->setProgress(0);
  G3->hide();

  Label1 = new QLabel(QStringLiteral("Şirket Kodu"), client);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(formFont(11, true));
  Label1->move(8, 16);
  Label1->adjustSize();  // the label sizes itself to its text

  const QFont buttonFont = formFont(16, true);
  auto makeButton = [&](const char* name, const char* text, int left, int top) {
    auto* button = new PushButton(QString::fromUtf8(text), client);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(buttonFont);
    button->setGeometry(left, top, 200, 31);
    return button;
  };
  dxButton1 = makeButton("dxButton1", "Cari Kartları Aktar", 152, 8);
  dxButton2 = makeButton("dxButton2", "Stok Kartları  Aktar", 152, 39);
  dxButton3 = makeButton("dxButton3", "Cari Bakiyeleri Aktar", 377, 8);
  dxButton4 = makeButton("dxButton4", "Stok Miktarlarını Aktar", 377, 41);

  Edit1 = new QLineEdit(QStringLiteral("1"), client);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFont(formFont(11, true));
  Edit1->setGeometry(74, 14, 73, 21);
  Edit1->setMaxLength(std::numeric_limits<int>::max());

  dxButton5 = makeButton("dxButton5", "Taksitleri Aktar", 151, 76);

  connect(dxButton1, &QPushButton::clicked, this,
          [this] { korvel::ui::runHandler([this] { dxButton1Click(); }); });
  connect(dxButton2, &QPushButton::clicked, this,
          [this] { korvel::ui::runHandler([this] { dxButton2Click(); }); });
  connect(dxButton3, &QPushButton::clicked, this,
          [this] { korvel::ui::runHandler([this] { dxButton3Click(); }); });
  connect(dxButton4, &QPushButton::clicked, this,
          [this] { korvel::ui::runHandler([this] { dxButton4Click(); }); });
  connect(dxButton5, &QPushButton::clicked, this,
          [this] { korvel::ui::runHandler([this] { dxButton5Click(); }); });

  setTabOrder(dxButton1, dxButton2);
  setTabOrder(dxButton2, dxButton3);
  setTabOrder(dxButton3, dxButton4);
  setTabOrder(dxButton4, Edit1);
  setTabOrder(Edit1, dxButton5);

  client->watch(G3);
  client->updateExtent();
  scroll->setWidget(client);

  // The window at its stored place, with the client area it was laid out for.
  move(349, 126);
  resize(688, 453);

  createDataSets();
}

TForm1::~TForm1() {
  mySqlDataSets_.clear();
  data_.reset();
  accessDataSets_.clear();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::createDataSets() {
  const std::map<std::string, korvel::AccessDataSet**> accessMembers = {
      {"Server", &Server}, {"cariler", &cariler}, {"stoklar", &stoklar}, {"taksit", &taksit}};
  for (const korvel::DataSetDef& def : korvel::accessDataSetDefs()) {
    auto dataSet = std::make_unique<korvel::AccessDataSet>(def.name);
    if (def.sql.empty())
      dataSet->setTableName(def.table);
    else
      dataSet->setSql(joinLines(def.sql));
    for (const korvel::FieldDef& f : def.fields)
      registerField(dataSet->addField(f.component, f.column, f.kind, f.size, f.required));
    if (auto it = accessMembers.find(def.name); it != accessMembers.end())
      *it->second = dataSet.get();
    accessDataSets_.push_back(std::move(dataSet));
  }

  data_ = std::make_unique<korvel::MySqlDatabase>("DATA");
  DATA = data_.get();

  const std::map<std::string, korvel::MySqlQuery**> mySqlMembers = {
      {"MYCARI", &MYCARI},
      {"MYSTOK", &MYSTOK},
      {"BARKOD", &BARKOD},
      {"STOKKOD", &STOKKOD},
      {"MYSTOKACILISFIS", &MYSTOKACILISFIS},
      {"MYSTOKACILISDETAY", &MYSTOKACILISDETAY},
      {"KREDI", &KREDI},
      {"MYCARIACILISFIS", &MYCARIACILISFIS},
      {"MYCARIACILISDETAY", &MYCARIACILISDETAY},
      {"carihareket", &carihareket},
      {"beyanfis", &beyanfis},
      {"stok", &stok}};
  for (const korvel::DataSetDef& def : korvel::mySqlDataSetDefs()) {
    auto query = std::make_unique<korvel::MySqlQuery>(def.name, *data_);
    query->setSql(def.sql);
    for (const std::string& param : def.params) query->addParam(param);
    query->setRequestLive(def.requestLive);
    for (const korvel::FieldDef& f : def.fields)
      registerField(query->addField(f.component, f.column, f.kind, f.size, f.required));
    if (auto it = mySqlMembers.find(def.name); it != mySqlMembers.end()) *it->second = query.get();
    mySqlDataSets_.push_back(std::move(query));
  }

  for (korvel::AccessDataSet* member : {Server, cariler, stoklar, taksit})
    if (!member) throw std::logic_error("form definition: an Access dataset is missing");
  for (korvel::MySqlQuery* member :
       {MYCARI, MYSTOK, BARKOD, STOKKOD, MYSTOKACILISFIS, MYSTOKACILISDETAY, KREDI})
    if (!member) throw std::logic_error("form definition: a MySQL dataset is missing");

#define KORVEL_RESOLVE_FIELD(n) \
  n = component(#n);            \
  if (!n) throw std::logic_error("form definition: no field component " #n);
  KORVEL_USED_FIELDS(KORVEL_RESOLVE_FIELD)
#undef KORVEL_RESOLVE_FIELD
}

void TForm1::registerField(korvel::Field& field) { fieldsByName_[field.name()] = &field; }

korvel::Field* TForm1::component(const std::string& name) const {
  auto it = fieldsByName_.find(name);
  return it == fieldsByName_.end() ? nullptr : it->second;
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The start-up connection runs while the window is not yet on the screen;
  // an error that leaves it is shown in the error box before the window.
  korvel::ui::runHandler([this] { FormShow(); });
  if (!focusWidget()) dxButton1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::FormShow() {
  Server->setConnectionString(
      korvel::jetConnectionString(korvel::programFolder(programPath_), "server.mdb"));
  Server->open();
  for (korvel::AccessDataSet* source : {cariler, stoklar, taksit}) {
    source->setConnectionString(
        korvel::jetConnectionString(korvel::programFolder(programPath_), "datalar.mdb"));
    source->open();
  }
  DATA->close();
  DATA->setDatabaseName(Serverdatabasename->text());
  DATA->setUserName(Serverusername->text());
  DATA->setUserPassword(Serverpassword->text());
  DATA->setHost(ServerHost_IP->text());
  DATA->setPort(korvel::strToInt(Serverserverport->text()));
  DATA->open();
}

void TForm1::dxButton3Click() {}
