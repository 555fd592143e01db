// The main window's start-up and shutdown: what the window is built on, its
// handlers bound, the stored preferences applied, the first showing, and
// closing.
#include "ui/form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWindow>

#include "common/version.h"
#include "identity/id_programming.h"
#include "platform/i18n.h"
#include "settings/preferences.h"
#include "ui/form2.h"
#include "ui/window_language.h"
#include "ui/window_texts.h"

namespace navk::ui {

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
    gui_.post([this, opened] { showAdapterOpened(opened); });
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
  // Closing is one way. Before anything else nothing new may start: not the
  // polling timer's next read, nor a click or a typed command while a message
  // box below waits for the operator. Otherwise such a read could run on the
  // worker while the adapter is closed under it, and the worker could wait
  // for the window's thread while the window waits for the worker.
  Timer1->setEnabled(false);
  runner_->refuseNewOperations();
  event->ignore();
  if (const std::optional<OperationKind> running = runner_->running()) {
    if (leavesDeviceBrokenWhenInterrupted(*running)) {
      dialogs_.info(*running == OperationKind::Update
                        ? navk::tr("Das Programm kann erst nach dem Update beendet werden!\n\nWird ein laufendes "
                                   "Update unterbrochen,\nso ist das Gerät nicht mehr funktionsfähig!\n")
                        : navk::tr("Das Programm kann erst nach der Übertragung beendet werden!\n\nWird eine "
                                   "laufende Übertragung unterbrochen,\nso ist das Gerät nur halb beschrieben!\n"));
      closeCancelled();
    } else {
      // A read or query: the window closes as soon as it has ended.
      closeWhenIdle_ = true;
    }
    return;
  }
  if (!FormClose()) {
    if (!closeWhenIdle_) closeCancelled();
    return;
  }
  event->accept();
  if (form2_) form2_->close();
}

void TForm1::closeCancelled() {
  runner_->acceptOperationsAgain();
  // The polling goes on where it was: waiting for its next read.
  if (sbAbfrage->isChecked()) Timer1->setEnabled(true);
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
  // The adapter is the running operation's: an operation that started after
  // all (while the message box waited) has it closed when it has ended.
  if (runner_->busy()) {
    closeWhenIdle_ = true;
    return false;
  }
  link_.closeProgramHandle();
  return true;
}

}  // namespace navk::ui
