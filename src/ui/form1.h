#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/dialogs.h"
#include "device/device_operations.h"
#include "device/device_view.h"
#include "device/session.h"
#include "identity/id_programming.h"
#include "update/update_view.h"
#include "settings/preference_store.h"
#include "ui/charts.h"
#include "ui/console_commands.h"
#include "ui/console_memo.h"
#include "ui/frame_watch.h"
#include "ui/gui_proxies.h"
#include "ui/operation_runner.h"
#include "ui/poll_timer.h"
#include "ui/radio_group.h"
#include "ui/updown.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace navk::ui {

class TForm2;

// What the main window is built on: the adapter layer, the dialogs, the
// preferences store, the polling timer and what runs the device operations.
// The program passes the real ones; tests pass simulated adapters, scripted
// dialogs, a virtual timer and (mostly) the inline runner.
struct FormServices {
  AdapterAccess& link;
  Dialogs& dialogs;
  PreferenceStore& preferences;
  std::unique_ptr<PollTimer> timer;  // a Qt timer when empty
  // How much wider than its client area the window system's frame makes the
  // window; read from the frame geometry when empty.
  std::function<int(const QWidget&)> frameWidth = {};
  // The language of the window's texts chosen for this run (and kept for the
  // next ones); the stored one when empty.
  std::string language = {};
  // The operations run inline, on the window's thread, when empty.
  std::unique_ptr<OperationRunner> runner = {};
};

// Tells the adapter layer's open observer for as long as it lives.
class OpenObserverRegistration {
 public:
  OpenObserverRegistration(AdapterAccess& link, AdapterAccess::OpenObserver observer) : link_(link) {
    link_.setOpenObserver(std::move(observer));
  }
  ~OpenObserverRegistration() { link_.setOpenObserver(nullptr); }
  OpenObserverRegistration(const OpenObserverRegistration&) = delete;
  OpenObserverRegistration& operator=(const OpenObserverRegistration&) = delete;

 private:
  AdapterAccess& link_;
};

// The main window. Its methods are the event handlers, named after the control
// and the event; they sequence the window's effects around the device
// operations and show their results. The operations run through the
// operation runner, one at a time; what they show reaches the window through
// the proxies on its own thread.
class TForm1 : public QWidget, private DeviceView, private IdProgrammingView, private UpdateView {
  Q_OBJECT
 public:
  static constexpr int kClientHeight = 752;
  static constexpr int kNormalWidth = 948;
  static constexpr int kExtendedWidth = 1100;
  // Where the right-hand column begins: in normal mode nothing from here on
  // can be seen.
  static constexpr int kRightColumnX = 936;
  // More frame than any window manager draws around both sides: such a
  // reading is a window manager still taking the window over.
  static constexpr int kMaxFrameWidth = 64;
  // How long the window lets the window manager finish placing it after a
  // new frame before centring it again.
  static constexpr int kRecentreAfterFrameChangeMs = 100;

  // Builds the controls, reads the preferences, sets the width and shows the
  // parameter block. Preferences that cannot be read are reported and the
  // defaults used. Throws PreferenceError when the preferences key cannot be
  // made (the program then ends after showing it).
  explicit TForm1(FormServices services);
  ~TForm1() override;

  Session& session() { return *session_; }
  DeviceOperations& operations() { return *ops_; }
  Console& console() { return *console_; }
  PollTimer& timer() { return *Timer1; }
  OperationRunner& runner() { return *runner_; }
  // The EEPROM window runs its operations through this window's runner and
  // closes with it.
  void setEepromWindow(TForm2* form2);
  int outerWidth() const;

  // Handlers.
  void FormCreate();
  void FormShow();
  // Returns whether the window may close.
  bool FormClose();

  void bbSearchComClick();
  void cbComChange();
  void bbConnectClick();
  void bbDisconnectClick();
  void bbReadClick();
  void bbReadVersionClick();
  void bInfoClick();
  void bbSendClick();
  void bNeuEinmessenClick();
  void sbAbfrageClick();
  void Timer1Timer();

  void SetFormA();
  bool set_var();
  void udMinTimeClick();
  void edMinTimeDblClick();
  void udDynTimeClick();
  void udOffsetMinClick();
  void udSteigungMinClick();
  void udSteigungMaxClick();
  void udSteigungDynClick();
  void udOffsetDynClick();
  void chkIntReferenzClick();
  void udTempKompClick();
  void edTempKompDblClick();
  void UpdateLevelStatic();
  void UpdateLevelDyn();

  void Memo1DblClick();
  void Memo1KeyDown();

  void bbSaveClick();
  void bbLoadClick();
  void bbSendIDClick();
  void edPfadIDDblClick();
  void bbUpdateClick();

  // The file dialogs' settings.
  static const FileDialogRequest dlgOpen;
  static const FileDialogRequest dlgSave;
  static const FileDialogRequest dlgOpenHex;
  static const FileDialogRequest dlgOpenID;

  // Controls, by the names the operator's documentation uses.
  SumChart* Chart1;
  MaxChart* Chart2;
  QGroupBox *gbInfo, *gbSetup, *gbLevel, *gbLevelDyn, *gbTempKomp, *gbOutTyp;
  RadioGroup *rgAusgang, *rgDynamisch;
  ConsoleMemo* Memo1;
  QGroupBox *gbID, *gbVersion, *GroupBox1, *GroupBox3, *gbUpdate, *gbDongle;

  QComboBox* cbCom;
  QPushButton *bbSearchCom, *bbConnect, *bbDisconnect;
  QPushButton* bbRead;
  QToolButton* sbAbfrage;
  QPushButton* bbSend;
  std::unique_ptr<PollTimer> Timer1;
  QPushButton *bbLoad, *bbSave;
  QLineEdit* edComment;
  QToolButton* bbUpdate;
  QProgressBar* pbAktiv;
  QLabel* lblUpdate;
  QLabel *lblVersion, *lblWVer, *lblHWID;
  QPushButton* bbReadVersion;

  QLineEdit* edMinTime;
  UpDown* udMinTime;
  QLineEdit* edDynTime;
  UpDown* udDynTime;

  QComboBox* cbZyklen;
  QLineEdit *edCH0TimeMin, *edCH0TimeMax, *edCH1TimeMin, *edCH1TimeMax, *edCH2TimeMin, *edCH2TimeMax;
  UpDown *udCH0TimeMin, *udCH0TimeMax, *udCH1TimeMin, *udCH1TimeMax, *udCH2TimeMin, *udCH2TimeMax;
  QCheckBox* chkIntReferenz;
  QLineEdit *edPot0, *edPot1, *edPot2;
  QCheckBox* chkTempKomp;

  QLineEdit* edOffsetMax;
  UpDown* udOffsetMax;
  QLineEdit* edSteigungMax;
  UpDown* udSteigungMax;
  QLabel* lblMax;
  QLineEdit* edOffsetMin;
  UpDown* udOffsetMin;
  QLineEdit* edSteigungMin;
  UpDown* udSteigungMin;
  QLabel *lblMin, *lblDiff;
  QLineEdit* edOffsetDyn;
  UpDown* udOffsetDyn;
  QLineEdit* edSteigungDyn;
  UpDown* udSteigungDyn;
  QLabel* lblDyn;

  QLineEdit* edTempKomp;
  UpDown* udTempKomp;
  QComboBox* cbOutTyp;
  QPushButton *bNeuEinmessen, *bInfo;

  QLineEdit *edPfadID, *edID;
  QPushButton* bbSendID;
  QLabel* lblTypID;

  QLabel *lblInfo0, *lblInfo1, *lblDAC, *lblInfo5, *lblInfo6, *lblInfo7, *lblInfo8, *lblInfo4, *lblInfo16,
      *lblInfo15, *lblInfo11, *lblInfo10, *lblInfo13, *lblInfo12, *lblCH0, *lblCH1, *lblCH2, *lblInfo9_0, *lblSignal;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Building (form1_build.cpp).
  void buildControls();
  void buildDongleAndDevice();
  void buildSetupColumn();
  void buildInfoPanel();
  // Builds the parameter editors of one group (nullptr: those on the window).
  void buildParameterEditors(QGroupBox* TForm1::*group);
  void connectHandlers();
  void connectParameterEditors();
  // Runs the double-click handler of the parameter editor whose field this
  // is, if it has one.
  void parameterEditorDoubleClicked(QObject* watched);
  // The console line for a byte its editor cannot hold (form1_editors.cpp).
  void tellHeldValue(const ParameterInfo& p, int read, int held, const QString& shown);

  void applyPreferences();
  void setExtendedMode(bool on);
  void setOuterWidth(int width);
  void applyWindowSize();
  void centreOnScreen();
  void showVersion(const Identity& id);
  // The port list's colour after an open: green when it succeeded.
  void showAdapterOpened(bool opened);
  void setColour(QWidget* w, const QColor& colour);
  void clearColour(QWidget* w);
  // The adapter list the search found, on the window's thread.
  void showPorts(const std::vector<PortEntry>& ports);
  void runConsoleCommands(const std::vector<ConsoleCommand>& commands);
  // An operation has ended: what waited for it runs now.
  void operationEnded();
  // The window stays open after all: operations may start again and the
  // polling, if it is on, goes on.
  void closeCancelled();

  // DeviceView.
  void setWindowEnabled(bool enabled) override;
  void setBusy(Operation op, bool busy) override;
  void showBlock(ParameterBlock& block) override;
  bool takeBlock(ParameterBlock& block) override;
  void showIdentity(const Identity& id) override;
  void resetVersion(const VersionReset& reset) override;
  void showCatalogueLine(const std::string& line) override;
  void connected() override;
  void disconnected() override;
  void showLiveValues(const LiveValues& values) override;
  void setComment(const std::string& text) override;
  void setSendEnabled(bool enabled) override;
  bool pollingActive() const override;
  void rearmPolling() override;
  void stopPolling() override;
  void showProgress(int maximum) override;
  void setProgress(int position) override;
  void hideProgress() override;

  // IdProgrammingView.
  void setSendIdEnabled(bool enabled) override;
  void showHardwareId(unsigned id) override;
  void showTempFactor(int tk) override;

  // UpdateView.
  void updateStarted() override;
  void fileChosen() override;
  void updateEnded() override;
  void transferStarted(int blocks) override;
  void blockStarting(int index) override;
  void transferSucceeded() override;
  void transferEnded() override;
  void setProgressColour(const QColor& colour);
  void setConsoleBackground(const QColor& colour);

  AdapterAccess& link_;
  Dialogs& dialogs_;  // for the window's own thread
  PreferenceStore& preferences_;
  std::function<int(const QWidget&)> frameWidth_;
  QWidget* surface_ = nullptr;
  std::unique_ptr<FrameWatch> frameWatch_;
  int placedWithFrame_ = -1;  // the frame the window was last centred with
  std::unique_ptr<MemoConsole> console_;
  // What the operations use on their worker.
  GuiThread gui_{*this};
  std::unique_ptr<GuiConsole> guiConsole_;
  GuiDialogs guiDialogs_{gui_, dialogs_};
  GuiDeviceView deviceView_{gui_, *this};
  GuiUpdateView updateView_{gui_, *this};
  GuiIdProgrammingView idView_{gui_, *this};
  std::unique_ptr<Session> session_;
  std::unique_ptr<DeviceOperations> ops_;
  std::optional<OpenObserverRegistration> openObserver_;
  TForm2* form2_ = nullptr;
  int comPortIndex_ = 0;
  std::string language_;  // of the window's texts, stored at shutdown
  bool shownOnce_ = false;
  bool blockShownBefore_ = false;  // SetFormA has shown a block: the next ones are told
  int outerWidth_ = kNormalWidth;
  // Console commands typed while an operation ran; carried out when it ends.
  std::vector<ConsoleCommand> pendingCommands_;
  bool closeWhenIdle_ = false;
  bool stopPollingWhenIdle_ = false;  // the polling button went up during a poll read
  // Last, so that its worker has stopped before anything it uses goes.
  std::unique_ptr<OperationRunner> runner_;
};

}  // namespace navk::ui
