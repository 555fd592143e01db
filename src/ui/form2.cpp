#include "ui/form2.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

#include "device/eeprom_access.h"
#include "platform/i18n.h"

namespace navk::ui {

namespace {

QLineEdit* linkedSpin(QWidget* parent, const char* editName, const char* udName, int x, int y, int max, UpDown*& ud) {
  auto* edit = new QLineEdit("0", parent);
  edit->setObjectName(editName);
  edit->setReadOnly(true);
  edit->setGeometry(x, y, 48, 22);
  ud = new UpDown(parent, 0, max, 1, 0);
  ud->setObjectName(udName);
  ud->setGeometry(x + 48, y, 16, 22);
  ud->setAssociate(edit);
  return edit;
}

void caption(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y + 3);
}

}  // namespace

TForm2::TForm2(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      session_(session),
      ownRunner_(std::make_unique<InlineOperationRunner>()),
      runner_(ownRunner_.get()) {
  setObjectName("Form2");
  setWindowTitle("EEprom");
  setFixedSize(kClientWidth, kClientHeight);

  gbWrite = new QGroupBox("WriteEEprom", this);
  gbWrite->setObjectName("gbWrite");
  gbWrite->setGeometry(8, 8, 185, 113);
  caption(gbWrite, "Adress", 8, 22);
  edAdress = linkedSpin(gbWrite, "edAdress", "udAdress", 64, 22, kHighestWritableAddress, udAdress);
  caption(gbWrite, "Data", 8, 50);
  edData = linkedSpin(gbWrite, "edData", "udData", 64, 50, 255, udData);
  bWrite = new QPushButton("Write", gbWrite);
  bWrite->setObjectName("bWrite");
  bWrite->setGeometry(64, 78, 75, 27);

  gbRead = new QGroupBox("ReadEEprom", this);
  gbRead->setObjectName("gbRead");
  gbRead->setGeometry(205, 8, 185, 113);
  caption(gbRead, "from", 8, 22);
  edAdrStart = linkedSpin(gbRead, "edAdrStart", "udAdrStart", 64, 22, 255, udAdrStart);
  caption(gbRead, "to", 8, 50);
  edAdrEnd = linkedSpin(gbRead, "edAdrEnd", "udAdrEnd", 64, 50, 255, udAdrEnd);
  bRead = new QPushButton("Read", gbRead);
  bRead->setObjectName("bRead");
  bRead->setGeometry(64, 78, 75, 27);

  bReadAll = new QPushButton("Read All", this);
  bReadAll->setObjectName("bReadAll");
  bReadAll->setGeometry(8, 130, 382, 27);

  connect(bWrite, &QPushButton::clicked, this, &TForm2::bWriteClick);
  connect(udAdrStart, &UpDown::clicked, this, &TForm2::udAdrStartClick);
  connect(bRead, &QPushButton::clicked, this, &TForm2::bReadClick);
  connect(bReadAll, &QPushButton::clicked, this, &TForm2::bReadAllClick);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TForm2::~TForm2() = default;

void TForm2::run(QPushButton* button, OperationKind kind, OperationRunner::Work work) {
  if (runner_->busy()) return;
  button->setEnabled(false);
  runner_->start(kind, std::move(work), [button] { button->setEnabled(true); });
}

void TForm2::bWriteClick() {
  run(bWrite, OperationKind::EepromWrite,
      [this, address = static_cast<std::uint8_t>(udAdress->position()),
       value = static_cast<std::uint8_t>(udData->position())] { writeEepromByte(session_, address, value); });
}

void TForm2::udAdrStartClick() { udAdrEnd->setPosition(udAdrStart->position()); }

void TForm2::bReadClick() {
  run(bRead, OperationKind::EepromRead,
      [this, from = udAdrStart->position(), to = udAdrEnd->position()] { readEepromRange(session_, from, to); });
}

void TForm2::bReadAllClick() { run(bReadAll, OperationKind::EepromRead, [this] { readEepromImage(session_); }); }

}  // namespace navk::ui
