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

TForm2::TForm2(Session& session, QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint), session_(session) {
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

void TForm2::bWriteClick() {
  bWrite->setEnabled(false);
  writeEepromByte(session_, static_cast<std::uint8_t>(udAdress->position()), static_cast<std::uint8_t>(udData->position()));
  bWrite->setEnabled(true);
}

void TForm2::udAdrStartClick() { udAdrEnd->setPosition(udAdrStart->position()); }

void TForm2::bReadClick() {
  bRead->setEnabled(false);
  readEepromRange(session_, udAdrStart->position(), udAdrEnd->position());
  bRead->setEnabled(true);
}

void TForm2::bReadAllClick() {
  bReadAll->setEnabled(false);
  readEepromImage(session_);
  bReadAll->setEnabled(true);
}

}  // namespace navk::ui
