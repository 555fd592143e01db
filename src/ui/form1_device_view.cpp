// What the device operations show: the window's side of the device view.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "ui/form1.h"

namespace navk::ui {

namespace {
// These are full-intensity green and red, distinct from the darker text colours used for captions.
const QColor kPureGreen(0, 255, 0);
const QColor kPureRed(255, 0, 0);
}  // namespace

void TForm1::showAdapterOpened(bool opened) { setColour(cbCom, opened ? kPureGreen : kPureRed); }

// Window, Button and Base are all set, so the colour shows whichever role the widget paints its
// background from: labels and group boxes use Window, the combo box's field uses Base. Auto-fill
// makes the widget paint it over its parent.
void TForm1::setColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  p.setColor(QPalette::Button, colour);
  p.setColor(QPalette::Base, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// All three roles get the application palette's Button colour for this kind of widget, not each
// role's own default. Turning auto-fill off lets the parent show through again.
void TForm1::clearColour(QWidget* w) {
  QPalette p = w->palette();
  const QPalette standard = QApplication::palette(w);
  for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) p.setColor(role, standard.color(QPalette::Button));
  w->setPalette(p);
  w->setAutoFillBackground(false);
}

void TForm1::setWindowEnabled(bool enabled) { setEnabled(enabled); }

// Only the button of the given operation follows the busy state; the other buttons keep whatever
// state they have.
void TForm1::setBusy(Operation op, bool busy) {
  switch (op) {
    case Operation::Read: bbRead->setEnabled(!busy); break;
    case Operation::VersionQuery: bbReadVersion->setEnabled(!busy); break;
    case Operation::Recalibrate: bNeuEinmessen->setEnabled(!busy); break;
    case Operation::Send: bbSend->setEnabled(!busy); break;
  }
}

void TForm1::showBlock(ParameterBlock&) { SetFormA(); }

bool TForm1::takeBlock(ParameterBlock&) { return set_var(); }

// The hardware id text is also copied into `edID`, so an ID sent afterwards starts from the
// device's own value.
void TForm1::showVersion(const Identity& id) {
  lblVersion->setText(QString::fromStdString(firmwareVersionText(id.firmwareVersion)));
  lblWVer->setText(QString::fromStdString(requiredVersionText(id.requiredVersion)));
  const QString hwid = QString::fromStdString(hardwareIdText(id.hardwareId));
  lblHWID->setText(hwid);
  edID->setText(hwid);
}

void TForm1::showIdentity(const Identity& id) { showVersion(id); }

// Only the parts flagged in `reset` are blanked. The hardware id placeholder here is "HW?", not
// the "HW-ID?" it starts with.
void TForm1::resetVersion(const VersionReset& reset) {
  if (reset.firmware) lblVersion->setText("V?.?");
  if (reset.required) lblWVer->setText("V?.?");
  if (reset.hardwareId) lblHWID->setText("HW?");
}

void TForm1::showCatalogueLine(const std::string& line) { lblTypID->setText(QString::fromStdString(line)); }

void TForm1::connected() {
  setColour(gbDongle, kPureGreen);
  // `bbSend` is not in this list; `setSendEnabled` enables it separately.
  for (QWidget* w : std::initializer_list<QWidget*>{bbRead, sbAbfrage, bbReadVersion, bbUpdate, bbSendID, bNeuEinmessen, bInfo}) {
    w->setEnabled(true);
  }
}

void TForm1::disconnected() {
  clearColour(gbDongle);
  for (QWidget* w : std::initializer_list<QWidget*>{bbRead, sbAbfrage, bbReadVersion, bbSend, bbUpdate, bNeuEinmessen, bInfo}) {
    w->setEnabled(false);
  }
}

// `Chart2` is fed first. Then every info label receives its text from one `infoTexts` result;
// `lblInfo9_0` shows the output text. After that, the channel and signal labels are coloured red
// or cleared.
void TForm1::showLiveValues(const LiveValues& v) {
  Chart2->update(v.max0, v.max1, v.max2);
  const InfoTexts t = infoTexts(v);
  const std::pair<QLabel*, const std::string*> texts[] = {
      {lblInfo0, &t.info0},   {lblInfo1, &t.info1},   {lblDAC, &t.dac},       {lblInfo5, &t.info5},
      {lblInfo6, &t.info6},   {lblInfo7, &t.info7},   {lblInfo8, &t.info8},   {lblInfo4, &t.info4},
      {lblInfo16, &t.info16}, {lblInfo15, &t.info15}, {lblInfo11, &t.info11}, {lblInfo9_0, &t.output},
      {lblSignal, &t.signal}, {lblInfo10, &t.info10}, {lblInfo13, &t.info13}, {lblInfo12, &t.info12},
      {lblCH0, &t.ch0},       {lblCH1, &t.ch1},       {lblCH2, &t.ch2},
  };
  for (const auto& [label, text] : texts) label->setText(QString::fromStdString(*text));
  QLabel* channels[] = {lblCH0, lblCH1, lblCH2};
  for (int ch = 0; ch < 3; ++ch) {
    if (v.channelMarked(ch)) {
      setColour(channels[ch], kPureRed);
    } else {
      clearColour(channels[ch]);
    }
  }
  if (v.noSignal()) {
    setColour(lblSignal, kPureRed);
  } else {
    clearColour(lblSignal);
  }
  // In dynamic mode, no static switching levels are drawn, so `kNoLevel` replaces both the min and
  // max levels.
  if (v.dynamic) {
    Chart1->update(v.summeTk, v.outputOn(), kNoLevel, kNoLevel, kNoLevel, kNoLevel);
  } else {
    Chart1->update(v.summeTk, v.outputOn(), v.levelMin, v.levelMax, kNoLevel, kNoLevel);
  }
}

void TForm1::setComment(const std::string& text) { edComment->setText(QString::fromStdString(text)); }
void TForm1::setSendEnabled(bool enabled) { bbSend->setEnabled(enabled); }

// Each new operation restarts the bar at 0 with its own maximum: for example, 40 steps give a
// range of 0–40.
void TForm1::showProgress(int maximum) {
  pbAktiv->setRange(0, maximum);
  pbAktiv->setValue(0);
  pbAktiv->show();
}

void TForm1::setProgress(int position) { pbAktiv->setValue(position); }
void TForm1::hideProgress() { pbAktiv->hide(); }

}  // namespace navk::ui
