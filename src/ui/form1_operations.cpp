// The handlers that start device operations: the port search and choice,
// and the device buttons.
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "link/port_search.h"
#include "ui/form1.h"

namespace navk::ui {

void TForm1::bbSearchComClick() {
  auto ports = std::make_shared<std::vector<PortEntry>>();
  runner_->start(
      OperationKind::PortSearch,
      [this, ports] {
        ops_->forgetDevice();
        *ports = searchPorts(link_, *guiConsole_);
      },
      [this, ports] { showPorts(*ports); });
}

void TForm1::showPorts(const std::vector<PortEntry>& ports) {
  cbCom->clear();
  for (const PortEntry& p : ports) cbCom->addItem(QString::fromStdString(portIdText(p.portId)));
  if (cbCom->count() == 0) {
    for (QWidget* w : std::initializer_list<QWidget*>{bbRead, sbAbfrage, bbReadVersion, bbSend, bbSendID, bbUpdate,
                                                      bbConnect, bbDisconnect, bNeuEinmessen, bInfo}) {
      w->setEnabled(false);
    }
    return;
  }
  cbCom->setCurrentIndex(0);
  cbComChange();
  bbUpdate->setEnabled(true);
  // A search that found nothing disabled both; Disconnect comes back with
  // Connect, or a device left in setup mode could not be released.
  bbConnect->setEnabled(true);
  bbDisconnect->setEnabled(true);
}

void TForm1::cbComChange() {
  if (runner_->busy()) {
    // The running operation keeps its adapter; the list shows it again.
    const int chosen = cbCom->findText(QString::fromStdString(portIdText(link_.comPort())));
    if (chosen >= 0) cbCom->setCurrentIndex(chosen);
    return;
  }
  // Nothing runs: the adapter layer is the window thread's for this moment.
  // Send waits for a read of the device on the adapter chosen now.
  ops_->forgetDevice();
  std::optional<std::string> selected;
  if (cbCom->currentIndex() >= 0) selected = cbCom->currentText().toStdString();
  choosePort(link_, selected);
}

// ---- device operations ----

void TForm1::bbConnectClick() { runner_->start(OperationKind::Connect, [this] { ops_->connect(); }); }
void TForm1::bbDisconnectClick() { runner_->start(OperationKind::Disconnect, [this] { ops_->disconnect(); }); }
void TForm1::bbReadClick() { runner_->start(OperationKind::Read, [this] { ops_->readAll(); }); }
void TForm1::bbReadVersionClick() { runner_->start(OperationKind::VersionQuery, [this] { ops_->versionQuery(); }); }
void TForm1::bInfoClick() { runner_->start(OperationKind::InfoQuery, [this] { ops_->infoQuery(); }); }
void TForm1::bbSendClick() { runner_->start(OperationKind::SendAll, [this] { ops_->sendAll(); }); }
void TForm1::bNeuEinmessenClick() { runner_->start(OperationKind::Recalibrate, [this] { ops_->recalibrate(); }); }

}  // namespace navk::ui
