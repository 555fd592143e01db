#pragma once

#include <QWidget>

#include "device/session.h"
#include "ui/updown.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace navk::ui {

// The EEPROM service window: writes single bytes of the device's memory and
// lists bytes of it into the main window's console log.
class TForm2 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 398;
  static constexpr int kClientHeight = 165;

  explicit TForm2(Session& session, QWidget* parent = nullptr);

  void bWriteClick();
  void udAdrStartClick();
  void bReadClick();
  void bReadAllClick();

  QGroupBox *gbWrite, *gbRead;
  QLineEdit *edAdress, *edData, *edAdrStart, *edAdrEnd;
  UpDown *udAdress, *udData, *udAdrStart, *udAdrEnd;
  QPushButton *bWrite, *bRead, *bReadAll;

 private:
  Session& session_;
};

}  // namespace navk::ui
