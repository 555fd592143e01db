/*
 * Implements the fixture's key typing, one byte write over the line, and two readers of the
 * simulated wire trace. traceEvents picks lines by event word, and wire reduces the program's own
 * events to comparable text.
 */
#include "form_fixture.h"

#include <QTest>

#include <sstream>

namespace navk::test {

void FormFixture::type(const QString& text) {
  form->Memo1->setFocus();
  // Moving to the end makes the keys append after whatever the log holds.
  form->Memo1->moveCursor(QTextCursor::End);
  for (QChar c : text) {
    if (c == '\n') {
      // A newline goes as the Return key, which runs a typed command.
      QTest::keyClick(form->Memo1, Qt::Key_Return);
    } else {
      QTest::keyClick(form->Memo1, c.toLatin1());
    }
  }
}

void FormFixture::writeDeviceByte(std::uint8_t address, std::uint8_t value) {
  // Opening the adapter first gives the exchange a handle before any connect.
  link->EnsureAdapterOpen();
  navk::exchange(*link, link->handle(), *writeByteFrame(address, value), request::kWriteByte, form->session().receive);
}

std::vector<std::string> FormFixture::traceEvents(const std::string& word) const {
  std::vector<std::string> out;
  for (const std::string& line : trace.lines()) {
    // Matching after a space lets a prefix such as "WRITE 3: A5" pick one exact frame.
    if (line.find(" " + word) != std::string::npos) out.push_back(line);
  }
  return out;
}

std::vector<std::string> FormFixture::wire(std::size_t from) const {
  std::vector<std::string> out;
  const std::vector<std::string>& lines = trace.lines();
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string time, adapter, event;
    fields >> time >> adapter >> event;
    if (event != "PINS" && event != "WAIT" && event != "PURGE" && event != "WRITE" && event != "READ") continue;
    std::string rest;
    std::getline(fields, rest);
    std::string text = event + rest;
    // A READ keeps only its count, e.g. "READ 5/5", without the bytes after the colon.
    if (event == "READ") text = text.substr(0, text.find(':'));
    out.push_back(text);
  }
  return out;
}

}  // namespace navk::test
