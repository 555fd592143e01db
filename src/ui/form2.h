#pragma once

#include <QWidget>

#include <memory>

#include "device/session.h"
#include "ui/operation_runner.h"
#include "ui/updown.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace navk::ui {

// The EEPROM service window: writes single bytes of the device's memory and
// lists bytes of it into the main window's console log. Its reads and writes
// run inline until it is given the main window's runner.
class TForm2 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 398;
  static constexpr int kClientHeight = 165;

  explicit TForm2(Session& session, QWidget* parent = nullptr);
  ~TForm2() override;

  void runOn(OperationRunner& runner) { runner_ = &runner; }

  void bWriteClick();
  void udAdrStartClick();
  void bReadClick();
  void bReadAllClick();

  QGroupBox *gbWrite, *gbRead;
  QLineEdit *edAdress, *edData, *edAdrStart, *edAdrEnd;
  UpDown *udAdress, *udData, *udAdrStart, *udAdrEnd;
  QPushButton *bWrite, *bRead, *bReadAll;

 private:
  // Disables `button`, runs the operation and enables it again; nothing
  // when another operation runs.
  void run(QPushButton* button, OperationKind kind, OperationRunner::Work work);

  Session& session_;
  std::unique_ptr<OperationRunner> ownRunner_;
  OperationRunner* runner_;
};

}  // namespace navk::ui
