#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

namespace navk::ui {

// A captioned group of radio buttons read and set by item index; -1 means
// none is chosen (the state before it is first filled).
class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns);

  int itemIndex() const;
  void setItemIndex(int index);
  int count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<QRadioButton*> buttons_;
};

}  // namespace navk::ui
