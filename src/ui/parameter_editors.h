#pragma once

#include <span>
#include <variant>

#include "device/parameter_block.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace navk::ui {

class RadioGroup;
class TForm1;
class UpDown;

// What the main window alone knows about the controls that edit the
// parameter block. The parameter's own facts (its control's name, range, step
// and encoding) stay in kParameters; a row here adds where the control sits,
// its hint, its start state and its handlers, keyed by the parameter's
// address.

using Handler = void (TForm1::*)();

// Where a control sits: its group box (nullptr: on the window itself) and its
// rectangle in design pixels.
struct Place {
  QGroupBox* TForm1::*group;
  int x, y, width, height;
};

// A read-only edit field with an up/down control to its right; the up/down
// control carries the parameter's name and range. A linked field shows the
// position by itself. An unlinked one shows what the click handler writes,
// so showing a value runs the handler too.
struct Spinner {
  QLineEdit* TForm1::*edit;
  const char* editName;
  UpDown* TForm1::*updown;
  int position;  // until the first block is shown
  bool linked;
  Handler onClick = nullptr;        // the arrows
  Handler onDoubleClick = nullptr;  // the edit field
};

// A free decimal text field for a calibrated potentiometer value, shown only
// while the internal reference is on.
struct PotField {
  QLineEdit* TForm1::*edit;
};

// A drop-down list with an editable text field whose entry index is the byte,
// or one field of the Config byte.
struct ChoiceList {
  QComboBox* TForm1::*combo;
  std::span<const char* const> items;
  int ConfigFields::*field = nullptr;  // nullptr: the whole byte
};

// A captioned group of radio buttons whose item index is one field of the
// Config byte.
struct RadioChoice {
  RadioGroup* TForm1::*radios;
  const char* caption;
  std::span<const char* const> items;
  int columns;
  int ConfigFields::*field;
};

// A check box for one bit of the Config byte. Its click handler shows what
// depends on the bit, so showing a value runs it too.
struct CheckBox {
  QCheckBox* TForm1::*box;
  const char* caption;
  bool ConfigFields::*field;
  Handler onClick = nullptr;
};

using EditorControl = std::variant<Spinner, PotField, ChoiceList, RadioChoice, CheckBox>;

// Visits an EditorControl with one function per kind of control:
// std::visit(Overloaded{[](const Spinner&) {...}, ...}, control).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

struct ParameterEditor {
  int address;
  const char* name;  // only where kParameters names no control: the Config byte's controls
  Place place;       // a spinner's is its edit field's
  const char* hint;  // nullptr: none
  EditorControl control;
};

// Every control that edits a byte, in the order the window builds them: top
// to bottom in each group, the order the Tab key visits them. A byte with a
// control has one row; the Config byte has one row per field.
extern const std::span<const ParameterEditor> kParameterEditors;

}  // namespace navk::ui
