#pragma once

#include <cstddef>
#include <string>

namespace navk {

// Every file the programs take in (firmware images, settings files, the ID
// catalogue, the simulator's state) is read whole through readInputFile. The
// operator can name anything, so the reader refuses what no such file can
// be: a directory, a FIFO (whose open would wait for a writer for ever), a
// device (/dev/zero never ends) or a socket, and a file above the size limit
// of its kind. It never throws; whatever goes wrong comes back as a problem.

constexpr std::size_t kMebibyte = 1024 * 1024;

enum class InputProblem {
  None,
  Missing,    // nothing by that name, or a folder on the way is missing
  NoAccess,   // the system refuses to open it for reading
  ReadError,  // opened, but reading failed (an I/O error)
  Directory,
  Fifo,
  Device,     // a character or block device
  Socket,
  TooLarge,   // more than the limit of its kind
};

struct InputFile {
  std::string text;  // the whole file when problem is None
  InputProblem problem = InputProblem::None;
  std::size_t limit = 0;  // the limit it was read with, for the message

  bool ok() const { return problem == InputProblem::None; }
  // No file of the expected kind at all: a directory, FIFO, device, socket
  // or an oversized file. The operator is told what it is, even where a file
  // that cannot be read is otherwise passed over in silence.
  bool isWrongKind() const;
};

// Reads the whole regular file at path, at most limit bytes. A name that
// leads through symbolic links counts as the file it ends at. Devices and
// FIFOs are recognised before they are opened, so that neither an open
// that waits nor the side effects of opening a device can happen.
InputFile readInputFile(const std::string& path, std::size_t limit);

// What the operator is told, translated, with the file's name in it:
// "Fehler: <path> ist ein Verzeichnis, keine Datei", "... ist eine Pipe
// (FIFO), keine Datei", "... ist ein Gerät, keine Datei", "... ist ein
// Socket, keine Datei", "Fehler: Datei <path> ist zu groß (mehr als 16 MiB)",
// and for the rest "Fehler: kann Datei <path> nicht lesen". Empty when the
// file was read.
std::string inputProblemText(const std::string& path, const InputFile& file);

// The same for the tools' own untranslated messages: "cannot read the
// <what> <path>: it is a directory", ": no such file", ": it is larger than
// 16 MiB" and the like.
std::string inputProblemReason(const std::string& what, const std::string& path, const InputFile& file);

}  // namespace navk
