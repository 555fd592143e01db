#include "ui/form1.h"

#include <QTimer>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QWindow>
#include <QToolButton>

#include "common/version.h"
#include "identity/id_programming.h"
#include "link/port_search.h"
#include "platform/i18n.h"
#include "settings/preferences.h"
#include "ui/form2.h"
#include "ui/window_language.h"
#include "ui/window_texts.h"

namespace navk::ui {

namespace {
const QColor kPureGreen(0, 255, 0);
const QColor kPureRed(255, 0, 0);
}  // namespace

TForm1::TForm1(FormServices services)
    : link_(services.link),
      dialogs_(services.dialogs),
      preferences_(services.preferences),
      frameWidth_(services.frameWidth ? std::move(services.frameWidth) : [](const QWidget& w) {
        // The window's own reading: the widget keeps an older copy until the
        // window next moves or is resized.
        const QMargins m = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
        return m.left() + m.right();
      }),
      language_(std::move(services.language)),
      runner_(services.runner ? std::move(services.runner) : std::make_unique<InlineOperationRunner>()) {
  runner_->onIdle = [this] { operationEnded(); };
  buildControls();
  console_ = std::make_unique<MemoConsole>(*Memo1);
  guiConsole_ = std::make_unique<GuiConsole>(gui_, *console_);
  session_ = std::make_unique<Session>(link_, *guiConsole_, guiDialogs_);
  ops_ = std::make_unique<DeviceOperations>(*session_, deviceView_);
  Timer1 = services.timer ? std::move(services.timer) : std::make_unique<QtPollTimer>();
  Timer1->onTimer = [this] { Timer1Timer(); };
  // Made before anything that can throw: the adapter layer outlives the
  // window and must not keep a call into it.
  openObserver_.emplace(link_, [this](bool opened) {
    gui_.post([this, opened] { setColour(cbCom, opened ? kPureGreen : kPureRed); });
  });
  ops_->setConnectLookup([this](unsigned hardwareId) {
    const std::string path = gui_.ask([this] { return edPfadID->text().toStdString(); });
    deviceView_.showCatalogueLine(connectCatalogueLine(path, hardwareId, *guiConsole_));
  });
  connectHandlers();

  frameWatch_ = std::make_unique<FrameWatch>(this, [this] { applyWindowSize(); });
  applyPreferences();
  setOuterWidth(session_->flags.extendedMode ? kExtendedWidth : kNormalWidth);
  SetFormA();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::setEepromWindow(TForm2* form2) {
  form2_ = form2;
  if (form2_) form2_->runOn(*runner_);
}

void TForm1::connectHandlers() {
  connect(bbSearchCom, &QPushButton::clicked, this, &TForm1::bbSearchComClick);
  connect(cbCom, &QComboBox::activated, this, &TForm1::cbComChange);
  connect(bbConnect, &QPushButton::clicked, this, &TForm1::bbConnectClick);
  connect(bbDisconnect, &QPushButton::clicked, this, &TForm1::bbDisconnectClick);
  connect(bbRead, &QPushButton::clicked, this, &TForm1::bbReadClick);
  connect(bbReadVersion, &QPushButton::clicked, this, &TForm1::bbReadVersionClick);
  connect(bInfo, &QPushButton::clicked, this, &TForm1::bInfoClick);
  connect(bbSend, &QPushButton::clicked, this, &TForm1::bbSendClick);
  connect(bNeuEinmessen, &QPushButton::clicked, this, &TForm1::bNeuEinmessenClick);
  connect(sbAbfrage, &QToolButton::clicked, this, &TForm1::sbAbfrageClick);
  connect(bbSave, &QPushButton::clicked, this, &TForm1::bbSaveClick);
  connect(bbSendID, &QPushButton::clicked, this, &TForm1::bbSendIDClick);
  connect(bbUpdate, &QToolButton::clicked, this, &TForm1::bbUpdateClick);
  connect(bbLoad, &QPushButton::clicked, this, &TForm1::bbLoadClick);

  connectParameterEditors();

  connect(Memo1, &ConsoleMemo::keyDown, this, &TForm1::Memo1KeyDown);
  connect(Memo1, &ConsoleMemo::doubleClicked, this, &TForm1::Memo1DblClick);
  edPfadID->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edPfadID) {
      edPfadIDDblClick();
    } else {
      parameterEditorDoubleClicked(watched);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- start-up and shutdown ----

void TForm1::applyPreferences() {
  const PreferencesRead read = readPreferences(preferences_);
  if (!read.problem.empty()) dialogs_.error(read.problem);
  const Preferences& p = read.values;
  link_.setComPort(p.comPort);
  comPortIndex_ = p.comPortIndex;
  session_->flags.warningsEnabled = p.warningsEnabled;
  if (p.extendedMode) {
    for (QWidget* w : std::initializer_list<QWidget*>{gbSetup, gbLevel, gbLevelDyn, gbID, bInfo, bNeuEinmessen, lblTypID}) {
      w->setVisible(true);
    }
  }
  session_->flags.extendedMode = p.extendedMode;
  for (int n = 0; n < kParameterCount; ++n) {
    if (p.setup[static_cast<std::size_t>(n)]) session_->block[static_cast<std::size_t>(n)] = *p.setup[static_cast<std::size_t>(n)];
  }
  edPfadID->setText(QString::fromStdString(p.idPath));
  if (language_.empty()) language_ = p.language.empty() ? defaultLanguage() : p.language;
  if (const std::string problem = languageProblem(language_); !problem.empty()) {
    dialogs_.error(problem);
    language_ = defaultLanguage();
  }
}

void TForm1::FormCreate() {
  selectWindowLanguage(language_);
  translateWindowTexts(this);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm1::FormShow() {
  edID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edID));
  setWindowTitle(QString::fromUtf8(navk::tr("Navk-Manager V")) + QString::fromStdString(versionText()));
  placedWithFrame_ = -1;
  applyWindowSize();
  bbSearchComClick();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (const std::optional<OperationKind> running = runner_->running()) {
    event->ignore();
    if (leavesDeviceBrokenWhenInterrupted(*running)) {
      dialogs_.info(*running == OperationKind::Update
                        ? navk::tr("Das Programm kann erst nach dem Update beendet werden!\n\nWird ein laufendes "
                                   "Update unterbrochen,\nso ist das Gerät nicht mehr funktionsfähig!\n")
                        : navk::tr("Das Programm kann erst nach der Übertragung beendet werden!\n\nWird eine "
                                   "laufende Übertragung unterbrochen,\nso ist das Gerät nur halb beschrieben!\n"));
    } else {
      // A read or query: the window closes as soon as it has ended.
      closeWhenIdle_ = true;
    }
    return;
  }
  if (FormClose()) {
    event->accept();
    if (form2_) form2_->close();
  } else {
    event->ignore();
  }
}

void TForm1::operationEnded() {
  if (std::exchange(stopPollingWhenIdle_, false) && !sbAbfrage->isChecked()) sbAbfrageClick();
  if (!pendingCommands_.empty()) runConsoleCommands(std::exchange(pendingCommands_, {}));
  if (std::exchange(closeWhenIdle_, false)) close();
}

bool TForm1::FormClose() {
  comPortIndex_ = cbCom->currentIndex();
  if (!set_var()) return false;
  try {
    writePreferences(preferences_, link_.comPort(), comPortIndex_, session_->block, edPfadID->text().toStdString(),
                     language_);
  } catch (const PreferenceError& e) {
    // The operator is told; the window still closes and gives the adapter
    // back, rather than trapping the operator in a window that cannot close.
    dialogs_.error(e.what());
  }
  link_.closeProgramHandle();
  return true;
}

int TForm1::outerWidth() const { return outerWidth_; }

void TForm1::setOuterWidth(int width) {
  outerWidth_ = width;
  applyWindowSize();
}

// The outer width counts the window system's frame, which is known only once
// the window has been framed (after it is shown, and with no window manager it
// is none at all). So the client width is worked out again whenever the window
// is shown or moved, and the outer width stays as chosen whatever the frame.
void TForm1::applyWindowSize() {
  // While a window manager takes the window over, the frame read back can be
  // nonsense for a moment (the whole screen, or less than nothing): wait for
  // the next reading then.
  const int frame = frameWidth_(*this);
  if (frame < 0 || frame > kMaxFrameWidth) return;
  const int client = outerWidth_ - frame;
  // A frame narrower than the one the window was designed for would uncover
  // the edge of the right-hand column in normal mode: the controls end there.
  const int visible = outerWidth_ < kExtendedWidth ? std::min(client, kRightColumnX) : client;
  surface_->setFixedSize(visible, kClientHeight);
  if (size() != QSize(client, kClientHeight)) setFixedSize(client, kClientHeight);
  // The frame changes when a window manager frames the shown window, and the
  // resize that follows may carry the place the window had inside the frame:
  // centre it again. (A user moving the window changes no frame.) The window
  // manager reports the frame while it may still be placing the window; a
  // move sent at that moment can be applied to the wrong corner (openbox then
  // put the window at the screen's top left), so that move waits a moment.
  if (isVisible() && frame != placedWithFrame_) {
    const bool firstPlacement = placedWithFrame_ < 0;
    placedWithFrame_ = frame;
    if (firstPlacement) {
      centreOnScreen();
    } else {
      QTimer::singleShot(kRecentreAfterFrameChangeMs, this, [this] { centreOnScreen(); });
    }
  }
}

void TForm1::centreOnScreen() {
  const QScreen* s = screen();
  if (!s) return;
  // The window manager may not have framed the window yet; move() places the
  // frame's corner, so the centre is that of the outer width and height.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const int frameHeight = frame.top() + frame.bottom();
  QRect placed(QPoint(0, 0), QSize(outerWidth_, kClientHeight + (frameHeight >= 0 && frameHeight <= kMaxFrameWidth ? frameHeight : 0)));
  placed.moveCenter(s->availableGeometry().center());
  move(placed.topLeft());
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::ActivationChange:
      applyWindowSize();
      break;
    default:
      break;
  }
  return handled;
}

void TForm1::setExtendedMode(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{gbSetup, gbLevel, gbLevelDyn, gbID, bInfo, bNeuEinmessen, lblTypID}) {
    w->setVisible(on);
  }
  if (!on) bbSendID->setEnabled(false);
  setOuterWidth(on ? kExtendedWidth : kNormalWidth);
}

// ---- port search ----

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

void TForm1::sbAbfrageClick() {
  if (runner_->busy()) {
    // Stopping the polling in the middle of one of its reads starts nothing:
    // the button is up at once, so the read arms no next one, and the window
    // comes back when the read has ended.
    if (runner_->running() == OperationKind::Poll && !sbAbfrage->isChecked()) {
      stopPollingWhenIdle_ = true;
      return;
    }
    // Dropped like every other click during an operation: the button shows
    // the polling as it is.
    sbAbfrage->setChecked(!sbAbfrage->isChecked());
    return;
  }
  if (sbAbfrage->isChecked()) {
    bbRead->setEnabled(false);
    Timer1->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{bbConnect, bbDisconnect, bbRead, bbSend, bbLoad, bbSave, bbUpdate,
                                                      gbVersion, gbSetup, gbLevel, gbLevelDyn, rgAusgang, gbDongle,
                                                      bInfo, bNeuEinmessen, rgDynamisch}) {
      w->setEnabled(false);
    }
  } else {
    Timer1->setEnabled(false);
    bbRead->setEnabled(true);
    bbSend->setEnabled(session_->read.readSucceeded);
    for (QWidget* w : std::initializer_list<QWidget*>{bbLoad, bbSave, bbUpdate, gbVersion, gbSetup, gbLevel, gbLevelDyn,
                                                      rgAusgang, gbDongle, bbConnect, bbDisconnect, rgDynamisch,
                                                      bbRead, bInfo, bNeuEinmessen}) {
      w->setEnabled(true);
    }
  }
}

void TForm1::Timer1Timer() {
  // Another operation runs (the ID group stays usable while polling): the
  // timer stays on and the next tick reads.
  if (runner_->busy()) return;
  Timer1->setEnabled(false);
  bbRead->setEnabled(true);
  runner_->start(OperationKind::Poll, [this] { ops_->readAll(); }, [this] { bbRead->setEnabled(false); });
}

// ---- what the operations show ----

void TForm1::setColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  p.setColor(QPalette::Button, colour);
  p.setColor(QPalette::Base, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void TForm1::clearColour(QWidget* w) {
  QPalette p = w->palette();
  const QPalette standard = QApplication::palette(w);
  for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) p.setColor(role, standard.color(QPalette::Button));
  w->setPalette(p);
  w->setAutoFillBackground(false);
}

void TForm1::setWindowEnabled(bool enabled) { setEnabled(enabled); }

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

void TForm1::showVersion(const Identity& id) {
  lblVersion->setText(QString::fromStdString(firmwareVersionText(id.firmwareVersion)));
  lblWVer->setText(QString::fromStdString(requiredVersionText(id.requiredVersion)));
  const QString hwid = QString::fromStdString(hardwareIdText(id.hardwareId));
  lblHWID->setText(hwid);
  edID->setText(hwid);
}

void TForm1::showIdentity(const Identity& id) { showVersion(id); }

void TForm1::resetVersion(const VersionReset& reset) {
  if (reset.firmware) lblVersion->setText("V?.?");
  if (reset.required) lblWVer->setText("V?.?");
  if (reset.hardwareId) lblHWID->setText("HW?");
}

void TForm1::showCatalogueLine(const std::string& line) { lblTypID->setText(QString::fromStdString(line)); }

void TForm1::connected() {
  setColour(gbDongle, kPureGreen);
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
  if (v.dynamic) {
    Chart1->update(v.summeTk, v.outputOn(), kNoLevel, kNoLevel, kNoLevel, kNoLevel);
  } else {
    Chart1->update(v.summeTk, v.outputOn(), v.levelMin, v.levelMax, kNoLevel, kNoLevel);
  }
}

void TForm1::setComment(const std::string& text) { edComment->setText(QString::fromStdString(text)); }
void TForm1::setSendEnabled(bool enabled) { bbSend->setEnabled(enabled); }
bool TForm1::pollingActive() const { return sbAbfrage->isChecked(); }
void TForm1::rearmPolling() { Timer1->setEnabled(true); }

void TForm1::stopPolling() {
  Timer1->setEnabled(false);
  sbAbfrage->setChecked(false);
}

void TForm1::showProgress(int maximum) {
  pbAktiv->setRange(0, maximum);
  pbAktiv->setValue(0);
  pbAktiv->show();
}

void TForm1::setProgress(int position) { pbAktiv->setValue(position); }
void TForm1::hideProgress() { pbAktiv->hide(); }

}  // namespace navk::ui
