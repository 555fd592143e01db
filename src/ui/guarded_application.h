#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace navk::ui {

// The application object of the window program. An exception that an event
// handler lets escape would otherwise end the program (Qt cannot pass
// exceptions through its event loop); here it is shown to the operator with
// its text, the handler is abandoned and the program goes on.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);

  // Where the text goes; standard error until set.
  void setErrorHandler(std::function<void(const std::string&)> show) { show_ = std::move(show); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void report(const std::string& text);
  std::function<void(const std::string&)> show_;
};

}  // namespace navk::ui
