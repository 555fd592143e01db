#include "window_sessions.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <fstream>
#include <stdexcept>

#include "ui/console_memo.h"
#include "ui/poll_timer.h"

namespace navk::window_sessions {

namespace {

// A click on a disabled button does nothing, which would make a session
// quietly do less than it says; so a session's click must land.
void press(QAbstractButton* button) {
  if (!button->isEnabled()) {
    throw std::runtime_error("the session clicks " + button->objectName().toStdString() + ", which is disabled");
  }
  button->click();
}

void tick(WindowSessionRig& r) {
  if (!r.pollTimer().fireNext()) throw std::runtime_error("the session waits for a poll tick, but nothing polls");
}

std::vector<WindowSession> makeSessions() {
  std::vector<WindowSession> s;
  // seed=1: the simulated unit's live values are the same in every recording.
  s.push_back({"connect-read-send", "seed=1", nullptr, [](WindowSessionRig& r) {
                 ui::TForm1& f = r.form();
                 // A connect reads the unit's settings itself; the recording has a
                 // second connect on the connected unit instead of a Read press.
                 press(f.bbConnect);
                 press(f.bbConnect);
                 r.dialogs().files.push_back(r.dataFile("cli/line_settings.ini"));
                 press(f.bbLoad);
                 r.dialogs().answers.push_back(true);  // send the settings
                 press(f.bbSend);
                 press(f.bbDisconnect);
               }});
  s.push_back({"flash", "seed=1", nullptr, [](WindowSessionRig& r) {
                 ui::TForm1& f = r.form();
                 press(f.bbConnect);
                 r.dialogs().answers.push_back(true);  // start the update
                 r.dialogs().files.push_back(r.dataFile("traces/small.hex"));
                 press(f.bbUpdate);
               }});
  s.push_back({"id-programming", "seed=1",
               [](WindowSessionRig& r) {
                 // The extended mode, with the catalogue the ID is looked up in.
                 r.storePreference("Admin", 1);
                 r.storePreference("edPfadID", QString::fromStdString(r.dataFile("cli/catalogue.json")));
               },
               [](WindowSessionRig& r) {
                 ui::TForm1& f = r.form();
                 press(f.bbConnect);
                 f.edID->setText("300");
                 r.dialogs().answers.push_back(true);  // program the ID
                 press(f.bbSendID);
                 press(f.bbDisconnect);
               }});
  s.push_back({"polling", "seed=1", nullptr, [](WindowSessionRig& r) {
                 ui::TForm1& f = r.form();
                 press(f.bbConnect);
                 press(f.sbAbfrage);
                 for (int i = 0; i < 3; ++i) tick(r);
                 press(f.sbAbfrage);
                 press(f.bbDisconnect);
               }});
  s.push_back({"checksum-fault", "seed=1,fault=checksum", nullptr, [](WindowSessionRig& r) {
                 ui::TForm1& f = r.form();
                 // The connect fails, which leaves Read disabled; the operator tries once more.
                 press(f.bbConnect);
                 press(f.bbConnect);
               }});
  return s;
}

}  // namespace

const std::vector<WindowSession>& windowSessions() {
  static const std::vector<WindowSession> sessions = makeSessions();
  return sessions;
}

const WindowSession* findWindowSession(const std::string& name) {
  for (const WindowSession& s : windowSessions()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

WindowSessionRig::WindowSessionRig(AdapterDriver& driver, Clock& clock, std::string dataDir)
    : driver_(driver), clock_(clock), dataDir_(std::move(dataDir)) {}

WindowSessionRig::~WindowSessionRig() { close(); }

void WindowSessionRig::storePreference(const char* key, const QVariant& value) {
  QSettings s(prefsDir_.filePath("Navk.conf"), QSettings::IniFormat);
  s.setValue(key, value);
}

void WindowSessionRig::start(const WindowSession& session, const std::function<void(ui::TForm1&)>& whenBuilt) {
  if (session.prepare) session.prepare(*this);
  link_ = std::make_unique<AdapterAccess>(driver_, clock_);
  prefs_ = std::make_unique<QtPreferenceStore>(prefsDir_.filePath("Navk.conf"));
  auto pollTimer = std::make_unique<ui::VirtualPollTimer>(clock_);
  timer_ = pollTimer.get();
  form_ = std::make_unique<ui::TForm1>(ui::FormServices{*link_, dialogs_, *prefs_, std::move(pollTimer)});
  form2_ = std::make_unique<ui::TForm2>(form_->session());
  form_->setEepromWindow(form2_.get());
  QObject::connect(form_->Memo1, &ui::ConsoleMemo::lineAppended,
                   [this](const QString& line) { console_.push_back(withoutDataDir(line.toStdString())); });
  if (whenBuilt) whenBuilt(*form_);
  form_->show();
}

void WindowSessionRig::close() {
  if (form_) form_->close();
  form2_.reset();
  form_.reset();
  timer_ = nullptr;
  link_.reset();
}

void WindowSessionRig::run(const WindowSession& session, const std::function<void(ui::TForm1&)>& whenBuilt) {
  start(session, whenBuilt);
  operate(session);
  close();
}

std::string WindowSessionRig::withoutDataDir(std::string text) const {
  for (std::size_t at = text.find(dataDir_); !dataDir_.empty() && at != std::string::npos; at = text.find(dataDir_, at)) {
    text.replace(at, dataDir_.size(), "@DATA@");
  }
  return text;
}

std::vector<std::string> WindowSessionRig::consoleLines() const { return console_; }

std::vector<std::string> WindowSessionRig::dialogLines() const {
  std::vector<std::string> lines;
  for (const std::string& q : dialogs_.questions) lines.push_back("question: " + withoutDataDir(q));
  for (const std::string& i : dialogs_.infos) lines.push_back("info: " + withoutDataDir(i));
  for (const std::string& e : dialogs_.errors) lines.push_back("error: " + withoutDataDir(e));
  for (const FileDialogRequest& f : dialogs_.fileRequests) lines.push_back("file: " + f.filter);
  for (BeepKind b : dialogs_.beeps) lines.push_back("beep: " + std::to_string(static_cast<int>(b)));
  return lines;
}

std::string sessionFile(const std::string& folder, const std::string& name, const std::string& extension) {
  return folder + "/" + name + "." + extension;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) {
    std::string stored;
    for (char c : line) {
      if (c == '\\') {
        stored += "\\\\";
      } else if (c == '\n') {
        stored += "\\n";
      } else {
        stored += c;
      }
    }
    out << stored << '\n';
  }
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::vector<std::string>> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string stored;
  while (std::getline(in, stored)) {
    std::string line;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (stored[i] == '\\' && i + 1 < stored.size()) {
        ++i;
        line += stored[i] == 'n' ? '\n' : stored[i];
      } else {
        line += stored[i];
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace navk::window_sessions
