// Construction of the main window's controls. Positions are pixels of the
// 120-dpi design the window was drawn in; the window has a fixed size.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <variant>

#include "platform/i18n.h"
#include "ui/form1.h"
#include "ui/parameter_editors.h"

namespace navk::ui {

namespace {

// Returns the same pointer it was given, so naming can be nested inside `at()` and a widget can be
// created, named and placed in one expression.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Geometry is relative to the parent widget, in pixels of the design; a control inside a group box
// is therefore measured from that box's corner, not from the window.
template <class W>
W* at(W* w, int x, int y, int width, int height) {
  w->setGeometry(x, y, width, height);
  return w;
}

// Applies the name, then a rectangle from a table entry. `place.group` is not used here;
// `buildParameterEditors` has already chosen the parent from it.
template <class W>
W* placed(W* w, const char* name, const Place& place) {
  return at(named(w, name), place.x, place.y, place.width, place.height);
}

// Captions are converted from UTF-8 because the `N_` texts hold characters such as "ü"; the new
// widget belongs to `parent`.
QGroupBox* group(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return at(named(new QGroupBox(QString::fromUtf8(caption), parent), name), x, y, w, h);
}

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return at(named(new QLabel(QString::fromUtf8(text), parent), name), x, y, w, h);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return at(named(new QPushButton(QString::fromUtf8(caption), parent), name), x, y, w, h);
}

void setHint(QWidget* w, const char* hint) { w->setToolTip(QString::fromUtf8(hint)); }

// Both WindowText (labels, group titles) and ButtonText (push and tool buttons) are set, so one
// call colours either kind of control.
void setTextColour(QWidget* w, const QColor& colour, bool bold) {
  QPalette p = w->palette();
  // The disabled group keeps the style's grey: a disabled button must look
  // disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::WindowText, colour);
    p.setColor(group, QPalette::ButtonText, colour);
  }
  w->setPalette(p);
  // Bold is applied through a copy of the widget's font, so the family and size it inherited are
  // kept.
  if (bold) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
  }
}

// The up/down control to the right of its edit field.
constexpr int kUpDownWidth = 16;

// The family may be missing on the platform; the TypeWriter hint makes Qt fall back to another
// fixed-pitch font, so the columns of the info and level labels still line up. The size is in
// pixels to match the design.
QFont fixedPitch(int pixelSize) {
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(pixelSize);
  return f;
}

const QColor kNavy(0, 0, 128);
const QColor kGreenText(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);

}  // namespace

// Builds the whole window once, in an order that matters. The surface comes first because every
// helper parents to `surface_`. The charts and the info panel follow. Next come the editors placed
// directly on the surface. The right-hand column's groups come after that, then the bottom rows.
// Every control is parented, so Qt's parent-child ownership deletes it with the window.
void TForm1::buildControls() {
  setObjectName("Form1");
  QFont windowFont("MS Sans Serif");
  windowFont.setStyleHint(QFont::SansSerif);
  windowFont.setPixelSize(12);
  setFont(windowFont);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Together with `MSWindowsFixedSizeDialogHint` this keeps the window from being resized by the
  // user.
  setFixedSize(kNormalWidth, kClientHeight);
  // Every control sits on one surface, which the window's size clips (see
  // applyWindowSize).
  surface_ = new QWidget(this);
  surface_->setObjectName("surface");

  // `Chart1` fills the left column (x 8–241); `Chart2` starts 7 px to its right and stops just
  // left of `gbInfo` at x 744.
  Chart1 = at(named(new SumChart(surface_), "Chart1"), 8, 8, 233, 521);
  Chart2 = at(named(new MaxChart(surface_), "Chart2"), 248, 8, 489, 329);

  buildInfoPanel();
  // A null member pointer selects the table rows whose group is null; those editors are parented
  // to `surface_` directly.
  buildParameterEditors(nullptr);  // output logic, evaluation and the two times, left of the log
  buildSetupColumn();
  buildDongleAndDevice();

  // The log occupies x 512–921, y 352–529, below `Chart2` and `gbInfo`.
  Memo1 = at(named(new ConsoleMemo(surface_), "Memo1"), 512, 352, 409, 177);
  QFont memoFont = Memo1->font();
  memoFont.setPixelSize(13);
  Memo1->setFont(memoFont);

  // Ends at y 350, two pixels above the log, and is right-aligned over it. Auto-fill makes it
  // paint its own background over what lies behind.
  lblUpdate = label(surface_, "lblUpdate", N_("Gerät NICHT trennen!"), 512, 330, 409, 20);
  lblUpdate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(lblUpdate, kRed, true);
  lblUpdate->setAutoFillBackground(true);
  lblUpdate->hide();

  // Shares the row at y 590–610 with `lblTypID`; both start hidden. The 0–100 range is replaced by
  // each `showProgress` call.
  pbAktiv = at(named(new QProgressBar(surface_), "pbAktiv"), 8, 592, 673, 17);
  pbAktiv->setRange(0, 100);
  pbAktiv->setTextVisible(false);
  pbAktiv->hide();
  pbAktiv->setEnabled(false);

  edComment = at(named(new QLineEdit(QString::fromUtf8(N_("Standardwerte")), surface_), "edComment"), 8, 616, 673, 24);
  setHint(edComment, N_("Beschreibung zur Einstellung"));

  // Spans y 536–585, the full width under the charts and the log; it starts hidden.
  gbID = group(surface_, "gbID", N_("ID"), 8, 536, 913, 49);
  // The path field, the ID field and the button sit side by side inside the box: 8–721, 728–792
  // and 800–905.
  edPfadID = at(named(new QLineEdit("ID.txt", gbID), "edPfadID"), 8, 18, 713, 24);
  setHint(edPfadID, N_("Pfad der ID-Datei..."));
  edID = at(named(new QLineEdit("0", gbID), "edID"), 728, 18, 64, 24);
  setHint(edID, N_("ID"));
  bbSendID = button(gbID, "bbSendID", N_("&ID übertragen"), 800, 14, 105, 30);
  bbSendID->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  setHint(bbSendID, N_("ID und evtl. Parameter ins Gerät übertragen"));
  bbSendID->setEnabled(false);
  gbID->hide();

  lblTypID = label(surface_, "lblTypID", "???", 8, 590, 673, 20);
  QFont bold = lblTypID->font();
  bold.setBold(true);
  lblTypID->setFont(bold);
  lblTypID->hide();

  // The three labels and the button are packed left to right inside the 233 px box: 8, 54, 100,
  // then the button at 158–226.
  gbVersion = group(surface_, "gbVersion", N_("Version"), 688, 584, 233, 57);
  lblVersion = label(gbVersion, "lblVersion", "V?.?", 8, 26, 44, 20);
  setHint(lblVersion, N_("Gerät Softwareversion"));
  setTextColour(lblVersion, kNavy, true);
  lblWVer = label(gbVersion, "lblWVer", "V?.?x", 54, 26, 44, 20);
  setHint(lblWVer, N_("Benötigte Version des Setup Managers"));
  lblHWID = label(gbVersion, "lblHWID", "HW-ID?", 100, 26, 56, 20);
  setHint(lblHWID, N_("Gerät Hardwareversion"));
  setTextColour(lblHWID, kNavy, true);
  bbReadVersion = button(gbVersion, "bbReadVersion", N_("Version ?"), 158, 20, 68, 30);
  setHint(bbReadVersion, N_("Versionszuordnung auslesen..."));
  bbReadVersion->setEnabled(false);

  // Both buttons start hidden and disabled. `connected()` enables them, but nothing here shows
  // them.
  bNeuEinmessen = button(surface_, "bNeuEinmessen", N_("Neu Einmessen"), kRightColumnX, 656, 145, 33);
  setHint(bNeuEinmessen, N_("Neu Einmessen (auch bei internem Referenz Betrieb)"));
  bNeuEinmessen->setEnabled(false);
  bNeuEinmessen->hide();
  bInfo = button(surface_, "bInfo", N_("Info"), kRightColumnX, 704, 145, 33);
  bInfo->setEnabled(false);
  bInfo->hide();
}

// Builds the bottom row of four group boxes, all at y 648 and 97 px high: Datei 8–249, Gerät
// 257–585, Programm 592–681 and Dongle 689–921.
void TForm1::buildDongleAndDevice() {
  GroupBox1 = group(surface_, "GroupBox1", N_("Datei"), 8, 648, 241, 97);
  bbLoad = button(GroupBox1, "bbLoad", N_("Laden"), 8, 22, 108, 64);
  bbLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  setHint(bbLoad, N_("Alle Einstellungen aus Datei laden..."));
  bbSave = button(GroupBox1, "bbSave", N_("Speichern"), 124, 22, 108, 64);
  bbSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  setHint(bbSave, N_("Alle Einstellungen in Datei speichern..."));

  GroupBox3 = group(surface_, "GroupBox3", N_("Gerät"), 257, 648, 328, 97);
  // The caption is empty; the 32 px icon and the tooltip carry its meaning.
  bbRead = button(GroupBox3, "bbRead", "", 8, 22, 96, 64);
  bbRead->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  bbRead->setIconSize(QSize(32, 32));
  setHint(bbRead, N_("Alle Daten aus dem Gerät auslesen..."));
  bbRead->setEnabled(false);
  // Checkable, so it stays pressed while continuous reading is toggled on. Like the other device
  // controls it starts disabled, until `connected()` enables it.
  sbAbfrage = at(named(new QToolButton(GroupBox3), "sbAbfrage"), 112, 22, 96, 64);
  sbAbfrage->setCheckable(true);
  sbAbfrage->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  sbAbfrage->setIconSize(QSize(32, 32));
  setHint(sbAbfrage, N_("Gerät dauernd auslesen..."));
  sbAbfrage->setEnabled(false);
  bbSend = button(GroupBox3, "bbSend", N_("Übertragen"), 216, 22, 104, 64);
  bbSend->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  // Only the active and inactive text turns red, so the button still greys out while it is
  // disabled.
  setTextColour(bbSend, kRed, false);
  setHint(bbSend, N_("Alle Einstellungen in das Gerät übertragen"));
  bbSend->setEnabled(false);

  gbUpdate = group(surface_, "gbUpdate", N_("Programm"), 592, 648, 89, 97);
  // A tool button is used so its text can sit under the icon in a narrow 73 px box.
  bbUpdate = at(named(new QToolButton(gbUpdate), "bbUpdate"), 8, 22, 73, 64);
  bbUpdate->setText(QString::fromUtf8(N_("&Update")));
  bbUpdate->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  bbUpdate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setTextColour(bbUpdate, kBlue, false);
  setHint(bbUpdate, N_("Prgramm flashen..."));
  bbUpdate->setEnabled(false);

  gbDongle = group(surface_, "gbDongle", N_("Dongle"), 689, 648, 232, 97);
  // Not editable: a port can only be picked from the list. `showAdapterOpened` later colours it
  // green or red.
  cbCom = at(named(new QComboBox(gbDongle), "cbCom"), 8, 22, 168, 26);
  cbCom->setEditable(false);
  bbSearchCom = button(gbDongle, "bbSearchCom", "", 184, 20, 40, 30);
  bbSearchCom->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  setHint(bbSearchCom, N_("Suche Ports..."));
  // Connect and Disconnect start enabled; `connected()` and `disconnected()` do not touch them.
  bbConnect = button(gbDongle, "bbConnect", N_("&Verbinden"), 8, 56, 104, 32);
  setTextColour(bbConnect, kGreenText, true);
  setHint(bbConnect, N_("Verbindung zum Gerät aktivieren"));
  bbDisconnect = button(gbDongle, "bbDisconnect", N_("Trennen"), 120, 56, 104, 32);
  setTextColour(bbDisconnect, kRed, true);
  setHint(bbDisconnect, N_("Verbindung zum Gerät trennen"));
}

// Each group box must exist before `buildParameterEditors` is passed its member pointer. That
// function reads the box through the pointer to parent the editors; a still-null box would leave
// them with no parent.
void TForm1::buildSetupColumn() {
  gbSetup = group(surface_, "gbSetup", N_("Setup"), kRightColumnX, 8, 145, 249);
  buildParameterEditors(&TForm1::gbSetup);
  gbSetup->hide();

  // One fixed-pitch font is shared by the derived level labels, so their numbers line up column by
  // column.
  const QFont courier = fixedPitch(12);
  gbLevel = group(surface_, "gbLevel", N_("Schaltpegel statisch"), kRightColumnX, 272, 145, 145);
  buildParameterEditors(&TForm1::gbLevel);
  lblMax = label(gbLevel, "lblMax", "=?", 8, 44, 133, 18);
  setHint(lblMax, N_("Ausschaltwerte über Einstellpoti"));
  lblMin = label(gbLevel, "lblMin", "=?", 8, 94, 133, 18);
  setHint(lblMin, N_("Einschaltwerte über Einstellpoti"));
  lblDiff = label(gbLevel, "lblDiff", "=?", 8, 116, 133, 18);
  setHint(lblDiff, N_("Entsprechende Hysterese der Ein/Aus Schaltwerte"));
  for (QLabel* l : {lblMax, lblMin, lblDiff}) l->setFont(courier);
  // `gbSetup`, `gbLevel` and `gbLevelDyn` start hidden, while `gbTempKomp` and `gbOutTyp` are
  // visible from the start.
  gbLevel->hide();

  gbLevelDyn = group(surface_, "gbLevelDyn", N_("Schaltpegel dyn."), kRightColumnX, 432, 145, 73);
  buildParameterEditors(&TForm1::gbLevelDyn);
  lblDyn = label(gbLevelDyn, "lblDyn", "=?", 8, 46, 133, 18);
  lblDyn->setFont(courier);
  setHint(lblDyn, N_("Schaltwerte über Einstellpotibereich"));
  gbLevelDyn->hide();

  gbTempKomp = group(surface_, "gbTempKomp", N_("Temperatur Komp."), kRightColumnX, 520, 145, 57);
  buildParameterEditors(&TForm1::gbTempKomp);

  gbOutTyp = group(surface_, "gbOutTyp", N_("Ausgang"), kRightColumnX, 592, 145, 57);
  buildParameterEditors(&TForm1::gbOutTyp);
}

// A single pass over `kParameterEditors` builds only the rows whose group equals `groupBox`. Each
// call therefore handles one group, or the surface when `groupBox` is null.
void TForm1::buildParameterEditors(QGroupBox* TForm1::*groupBox) {
  QWidget* parent = groupBox ? static_cast<QWidget*>(this->*groupBox) : surface_;
  for (const ParameterEditor& e : kParameterEditors) {
    if (e.place.group != groupBox) continue;
    // The row's address indexes `kParameters` directly, so it must lie within that table.
    const ParameterInfo& p = kParameters[static_cast<std::size_t>(e.address)];
    // The parameter's own control name takes precedence over the row's name.
    const char* name = p.control ? p.control : e.name;
    const Place& place = e.place;
    // Each alternative creates its widgets, stores them in the member the row points to, and
    // returns the widget that receives the tooltip.
    QWidget* hinted = std::visit(
        Overloaded{
            [&](const Spinner& s) -> QWidget* {
              // The row's rectangle covers only the edit. The up-down goes directly to its right:
              // a place at x 8 with width 60 puts the up-down at x 68–84. The up-down, not the
              // edit, carries the control name.
              auto* edit = placed(new QLineEdit("0", parent), s.editName, place);
              edit->setReadOnly(true);
              auto* updown = at(named(new UpDown(parent, p.min, p.max, p.step, s.position), name),
                                place.x + place.width, place.y, kUpDownWidth, place.height);
              // Unlinked edits are not tied to the up-down. Their text comes from the spinner's
              // click handler, which `SetFormA` calls.
              if (s.linked) updown->setAssociate(edit);
              this->*s.updown = updown;
              // The edit is returned, so the tooltip goes on the edit rather than on the up-down.
              return this->*s.edit = edit;
            },
            [&](const PotField& f) -> QWidget* {
              auto* edit = placed(new QLineEdit("0", parent), name, place);
              // These fields start hidden; `chkIntReferenzClick` shows or hides all of them
              // together.
              edit->hide();
              return this->*f.edit = edit;
            },
            [&](const ChoiceList& l) -> QWidget* {
              auto* combo = placed(new QComboBox(parent), name, place);
              // The field can be typed into, but `NoInsert` keeps typed text out of the list. One
              // visible row per item avoids a scrollbar.
              combo->setEditable(true);
              combo->setInsertPolicy(QComboBox::NoInsert);
              combo->setMaxVisibleItems(static_cast<int>(l.items.size()));
              for (const char* item : l.items) combo->addItem(QString::fromUtf8(item));
              // Index −1 leaves the box blank until `SetFormA` selects an entry.
              combo->setCurrentIndex(-1);
              return this->*l.combo = combo;
            },
            [&](const RadioChoice& r) -> QWidget* {
              QStringList items;
              for (const char* item : r.items) items << QString::fromUtf8(item);
              return this->*r.radios = placed(new RadioGroup(parent, QString::fromUtf8(r.caption), items, r.columns),
                                              name, place);
            },
            [&](const CheckBox& c) -> QWidget* {
              return this->*c.box = placed(new QCheckBox(QString::fromUtf8(c.caption), parent), name, place);
            },
        },
        e.control);
    if (e.hint) setHint(hinted, e.hint);
  }
}

// Builds 18 fixed-pitch lines, 17 px apart from y 18. The last one is at 18 + 17·17 = 307 and ends
// at 323, inside the 329 px box. Their top-to-bottom order is the array's order, not the order of
// the numbers in their names.
void TForm1::buildInfoPanel() {
  gbInfo = group(surface_, "gbInfo", N_("Info"), 744, 8, 177, 329);
  struct Line {
    const char* name;
    QLabel** label;
  };
  const Line lines[] = {
      {"lblInfo0", &lblInfo0},   {"lblInfo1", &lblInfo1},   {"lblDAC", &lblDAC},       {"lblInfo5", &lblInfo5},
      {"lblInfo6", &lblInfo6},   {"lblInfo7", &lblInfo7},   {"lblInfo8", &lblInfo8},   {"lblInfo4", &lblInfo4},
      {"lblInfo16", &lblInfo16}, {"lblInfo15", &lblInfo15}, {"lblInfo11", &lblInfo11}, {"lblInfo10", &lblInfo10},
      {"lblInfo13", &lblInfo13}, {"lblInfo12", &lblInfo12}, {"lblCH0", &lblCH0},       {"lblCH1", &lblCH1},
      {"lblCH2", &lblCH2},       {"lblInfo9_0", &lblInfo9_0},
  };
  const QFont courier = fixedPitch(12);
  int y = 18;
  for (const Line& l : lines) {
    *l.label = label(gbInfo, l.name, "?", 8, y, 161, 16);
    (*l.label)->setFont(courier);
    y += 17;
  }
  // On the last line, right of the output state.
  lblSignal = label(gbInfo, "lblSignal", "?", 80, y - 17, 89, 16);
  // `lblSignal` shares the last line with `lblInfo9_0`; it covers x 80–169 and is right-aligned
  // against the box's edge.
  lblSignal->setFont(courier);
  lblSignal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(lblInfo4, kTeal, false);
  setTextColour(lblInfo16, kBlue, false);
  // These four labels start with auto-fill on. `clearColour` turns it off and `setColour` turns it
  // back on as their state changes.
  for (QLabel* l : {lblCH0, lblCH1, lblCH2, lblSignal}) l->setAutoFillBackground(true);
}

}  // namespace navk::ui
