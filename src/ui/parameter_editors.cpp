/*
 * Builds the main window's table of parameter editors as a compile-time array and checks it
 * against kParameters with static_asserts, so a row with a wrong address, encoding, name or
 * control count stops the build. Each row gives an address, an optional control name, a placement,
 * a hint and one of five control kinds. The helpers offset, slope and baseTime fill the Spinner
 * fields that repeat. Only the span kParameterEditors leaves the file.
 */
#include "ui/parameter_editors.h"

#include <array>
#include <iterator>
#include <type_traits>

#include "platform/i18n.h"
#include "ui/form1.h"

namespace navk::ui {

namespace {

constexpr int kEditHeight = 22;

// An entry's index is the byte value. A whole-byte list must have max + 1 items, so with these
// seven the check accepts only a CycleCount parameter whose range is 0 to 6.
constexpr const char* kCycleItems[] = {N_("1 Zyklus"),  N_("2 Zyklen"),  N_("4 Zyklen"), N_("8 Zyklen"),
                                       N_("16 Zyklen"), N_("32 Zyklen"), N_("64 Zyklen")};
// For these lists the item index is the value of the Config field that the row names.
constexpr const char* kOutputLogicItems[] = {N_("NO (Schließer)"), N_("NC (Öffner)")};
constexpr const char* kEvaluationItems[] = {N_("Statisch"), N_("Dynamisch=")};
constexpr const char* kOutputTypeItems[] = {N_("Aus"), N_("PNP"), N_("NPN"), N_("Push-Pull")};

// Offsets and slopes of the switching levels: the offset left, linked; the
// slope right, showing its decoded value.
constexpr Spinner offset(QLineEdit* TForm1::*edit, const char* editName, UpDown* TForm1::*updown, Handler onClick) {
  // Position 0 and linked: the edit field shows the up/down position by itself.
  return {.edit = edit, .editName = editName, .updown = updown, .position = 0, .linked = true, .onClick = onClick};
}
constexpr Spinner slope(QLineEdit* TForm1::*edit, const char* editName, UpDown* TForm1::*updown, Handler onClick) {
  // Position 1 and unlinked: the click handler writes the edit text, so showing a value runs that
  // handler too.
  return {.edit = edit, .editName = editName, .updown = updown, .position = 1, .linked = false, .onClick = onClick};
}
// A channel base time: linked, no handler.
constexpr Spinner baseTime(QLineEdit* TForm1::*edit, const char* editName, UpDown* TForm1::*updown) {
  return {.edit = edit, .editName = editName, .updown = updown, .position = 0, .linked = true};
}

// Rows are in build and Tab order. A row whose name is nullptr takes its control's name from
// kParameters. The Config rows at kConfig carry their own names, because kParameters names no
// control for that byte.
constexpr auto kTable = std::to_array<ParameterEditor>({
    // On the window, left of the log. The time editors sit over the
    // evaluation group but are not part of it: polling locks the group, not
    // them.
    {addr::kConfig, "rgAusgang", {nullptr, 248, 344, 257, 49}, N_("Schaltlogik NO=Schließer NC=Öffner)"),
     RadioChoice{&TForm1::rgAusgang, N_("Ausgang"), kOutputLogicItems, 2, &ConfigFields::outputLogic}},
    {addr::kConfig, "rgDynamisch", {nullptr, 248, 400, 257, 129}, nullptr,
     RadioChoice{&TForm1::rgDynamisch, N_("Auswertung"), kEvaluationItems, 1, &ConfigFields::evaluation}},
    {addr::kDynTime, nullptr, {nullptr, 368, 440, 64, kEditHeight}, N_("Ausgangszeit bei Dynamisch"),
     Spinner{.edit = &TForm1::edDynTime, .editName = "edDynTime", .updown = &TForm1::udDynTime, .position = 1,
             .linked = false, .onClick = &TForm1::udDynTimeClick}},
    {addr::kQTmin, nullptr, {nullptr, 368, 488, 64, kEditHeight}, N_("Mindestzeit für Ausgang Ein"),
     Spinner{.edit = &TForm1::edMinTime, .editName = "edMinTime", .updown = &TForm1::udMinTime, .position = 0,
             .linked = false, .onClick = &TForm1::udMinTimeClick, .onDoubleClick = &TForm1::edMinTimeDblClick}},

    // Setup.
    {addr::kCycle, nullptr, {&TForm1::gbSetup, 8, 20, 129, 24}, N_("Anzahl Messzyklen in Folge für die Signalauswertung"),
     ChoiceList{&TForm1::cbZyklen, kCycleItems}},
    {addr::kCH0TimeMin, nullptr, {&TForm1::gbSetup, 8, 52, 44, kEditHeight}, N_("CH0 Min Basiszeit"),
     baseTime(&TForm1::edCH0TimeMin, "edCH0TimeMin", &TForm1::udCH0TimeMin)},
    {addr::kCH0TimeMax, nullptr, {&TForm1::gbSetup, 76, 52, 44, kEditHeight}, N_("CH0 Max Basiszeit"),
     baseTime(&TForm1::edCH0TimeMax, "edCH0TimeMax", &TForm1::udCH0TimeMax)},
    {addr::kCH1TimeMin, nullptr, {&TForm1::gbSetup, 8, 80, 44, kEditHeight}, N_("CH1 Min Basiszeit"),
     baseTime(&TForm1::edCH1TimeMin, "edCH1TimeMin", &TForm1::udCH1TimeMin)},
    {addr::kCH1TimeMax, nullptr, {&TForm1::gbSetup, 76, 80, 44, kEditHeight}, N_("CH1 Max Basiszeit"),
     baseTime(&TForm1::edCH1TimeMax, "edCH1TimeMax", &TForm1::udCH1TimeMax)},
    {addr::kCH2TimeMin, nullptr, {&TForm1::gbSetup, 8, 108, 44, kEditHeight}, N_("CH2 Min Basiszeit"),
     baseTime(&TForm1::edCH2TimeMin, "edCH2TimeMin", &TForm1::udCH2TimeMin)},
    {addr::kCH2TimeMax, nullptr, {&TForm1::gbSetup, 76, 108, 44, kEditHeight}, N_("CH2 Miax Basiszeit"),
     baseTime(&TForm1::edCH2TimeMax, "edCH2TimeMax", &TForm1::udCH2TimeMax)},
    {addr::kConfig, "chkIntReferenz", {&TForm1::gbSetup, 8, 138, 129, 20},
     N_("Kein Einmessen der Potiwerte beim Einschalten (interne Referenzwerte)"),
     CheckBox{&TForm1::chkIntReferenz, N_("Referenz intern"), &ConfigFields::internalReference,
              &TForm1::chkIntReferenzClick}},
    {addr::kPot0, nullptr, {&TForm1::gbSetup, 8, 164, 40, kEditHeight},
     N_("Poti0 eingemessener Wert bei \"Referenz intern\" Betrieb"), PotField{&TForm1::edPot0}},
    {addr::kPot1, nullptr, {&TForm1::gbSetup, 52, 164, 40, kEditHeight},
     N_("Poti1 eingemessener Wert bei \"Referenz intern\" Betrieb"), PotField{&TForm1::edPot1}},
    {addr::kPot2, nullptr, {&TForm1::gbSetup, 96, 164, 40, kEditHeight},
     N_("Poti2 eingemessener Wert bei \"Referenz intern\" Betrieb"), PotField{&TForm1::edPot2}},
    {addr::kConfig, "chkTempKomp", {&TForm1::gbSetup, 8, 200, 129, 20}, N_("Mit Temperaturkompensation"),
     CheckBox{&TForm1::chkTempKomp, N_("Temp.Komp."), &ConfigFields::temperatureCompensation}},

    // Schaltpegel statisch: the switch-off level above the switch-on level.
    {addr::kOffsetMax, nullptr, {&TForm1::gbLevel, 8, 20, 44, kEditHeight}, N_("Offset für LevelMax(Offen=Ausschaltwert)"),
     offset(&TForm1::edOffsetMax, "edOffsetMax", &TForm1::udOffsetMax, &TForm1::udOffsetMinClick)},
    {addr::kSteigungMax, nullptr, {&TForm1::gbLevel, 76, 20, 44, kEditHeight},
     N_("Steigung für LevelMax(Offen=Ausschaltwert)"),
     slope(&TForm1::edSteigungMax, "edSteigungMax", &TForm1::udSteigungMax, &TForm1::udSteigungMaxClick)},
    {addr::kOffsetMin, nullptr, {&TForm1::gbLevel, 8, 70, 44, kEditHeight}, N_("Offset für LevelMin(Belegt=Einschaltwert)"),
     offset(&TForm1::edOffsetMin, "edOffsetMin", &TForm1::udOffsetMin, &TForm1::udOffsetMinClick)},
    {addr::kSteigungMin, nullptr, {&TForm1::gbLevel, 76, 70, 44, kEditHeight},
     N_("Steigung für LevelMin(Belegt=Einschaltwert)"),
     slope(&TForm1::edSteigungMin, "edSteigungMin", &TForm1::udSteigungMin, &TForm1::udSteigungMinClick)},

    // Schaltpegel dyn.
    {addr::kOffsetDyn, nullptr, {&TForm1::gbLevelDyn, 8, 20, 44, kEditHeight}, N_("Offset für Dynamisch(=Mindeswert)"),
     offset(&TForm1::edOffsetDyn, "edOffsetDyn", &TForm1::udOffsetDyn, &TForm1::udOffsetDynClick)},
    {addr::kSteigungDyn, nullptr, {&TForm1::gbLevelDyn, 76, 20, 44, kEditHeight}, N_("Schaltpegel für Dynamisch"),
     slope(&TForm1::edSteigungDyn, "edSteigungDyn", &TForm1::udSteigungDyn, &TForm1::udSteigungDynClick)},

    // Temperatur Komp. and Ausgang.
    {addr::kTempKompFaktor, nullptr, {&TForm1::gbTempKomp, 8, 24, 113, kEditHeight}, N_("Steigung(Faktor) für Temp.Komp."),
     Spinner{.edit = &TForm1::edTempKomp, .editName = "edTempKomp", .updown = &TForm1::udTempKomp, .position = 0,
             .linked = false, .onClick = &TForm1::udTempKompClick, .onDoubleClick = &TForm1::edTempKompDblClick}},
    {addr::kConfig, "cbOutTyp", {&TForm1::gbOutTyp, 8, 24, 129, 24}, N_("Schaltausgangstyp..."),
     ChoiceList{&TForm1::cbOutTyp, kOutputTypeItems, &ConfigFields::outputType}},
});

// The checks below hold the table to kParameters when it is compiled.

constexpr bool fitsItsParameter(const ParameterEditor& e) {
  // An address outside kParameters fails here first, which keeps the index on the next line in
  // range.
  if (e.address < 0 || e.address >= kParameterCount) return false;
  const ParameterInfo& p = kParameters[static_cast<std::size_t>(e.address)];
  // A control is named once: in kParameters, or here where kParameters has none.
  if ((e.name == nullptr) == (p.control == nullptr)) return false;
  // A whole-byte list, one with no Config field, must be a cycle count starting at 0 with one item
  // per value: a max of 6 needs seven items.
  if (const auto* list = std::get_if<ChoiceList>(&e.control); list && !list->field) {
    return p.encoding == Encoding::CycleCount && p.min == 0 && std::ssize(list->items) == p.max + 1;
  }
  // A spinner fits any of the four numeric encodings.
  if (std::holds_alternative<Spinner>(e.control)) {
    return p.encoding == Encoding::Time5ms || p.encoding == Encoding::PlainCount ||
           p.encoding == Encoding::SlopeCode || p.encoding == Encoding::TempFactor;
  }
  if (std::holds_alternative<PotField>(e.control)) return p.encoding == Encoding::PotText;
  // Everything left (RadioChoice, CheckBox and a ChoiceList with a field) must edit the Config
  // byte.
  return p.encoding == Encoding::ConfigBits;  // the controls of the Config fields
}

// Stops at the first row that fails, so the static_assert reports the check but not which row
// broke it.
constexpr bool everyRowFitsItsParameter() {
  for (const ParameterEditor& e : kTable) {
    if (!fitsItsParameter(e)) return false;
  }
  return true;
}

// Counts the rows whose control edits the given Config field. Controls with no field member
// (Spinner, PotField) are skipped by the requires test. Those whose field has another type, a bool
// field against an int one, are skipped by the is_same test, so pointers of different types are
// never compared.
template <class Field>
constexpr int controlsOf(Field ConfigFields::*field) {
  int count = 0;
  for (const ParameterEditor& e : kTable) {
    std::visit(
        [&](const auto& c) {
          if constexpr (requires { c.field; }) {
            // A ChoiceList whose field is nullptr never matches, since every field passed in is a
            // real member.
            if constexpr (std::is_same_v<decltype(c.field), Field ConfigFields::*>) count += c.field == field;
          }
        },
        e.control);
  }
  return count;
}

// Each of the five fields must be edited by exactly one row: zero leaves a field with no control,
// and two edit it twice.
constexpr bool everyConfigFieldHasOneControl() {
  return controlsOf(&ConfigFields::outputLogic) == 1 && controlsOf(&ConfigFields::evaluation) == 1 &&
         controlsOf(&ConfigFields::internalReference) == 1 && controlsOf(&ConfigFields::temperatureCompensation) == 1 &&
         controlsOf(&ConfigFields::outputType) == 1;
}

// Counts the rows at each parameter's address. A Carried byte must have none, every other byte at
// least one, and only the ConfigBits byte may have more than one (one per field).
constexpr bool everyControlledByteHasARow() {
  for (const ParameterInfo& p : kParameters) {
    int rows = 0;
    for (const ParameterEditor& e : kTable) rows += e.address == p.address;
    // For example, a Carried byte with one row fails here, and so does a PlainCount byte with
    // none.
    if (p.encoding == Encoding::Carried ? rows != 0 : rows == 0) return false;
    if (p.encoding != Encoding::ConfigBits && rows > 1) return false;
  }
  return true;
}

static_assert(everyRowFitsItsParameter(),
              "a row's control does not fit its parameter's encoding or range, or its name is not written once");
static_assert(everyControlledByteHasARow(), "a byte with a control needs one row, a carried byte none");
static_assert(everyConfigFieldHasOneControl(), "every field of the Config byte needs exactly one control");

}  // namespace

// The span views the constexpr array, which has static storage, so the span stays valid for the
// whole run.
const std::span<const ParameterEditor> kParameterEditors{kTable};

}  // namespace navk::ui
