/*
 * Lays radio buttons out in columns filled top to bottom and keeps one or none checked by hand,
 * because the buttons are not auto-exclusive.
 */
#include "ui/radio_group.h"

#include <QRadioButton>

namespace navk::ui {

RadioGroup::RadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns)
    : QGroupBox(caption, parent) {
  // Rows per column, rounded up. Five items in two columns give three rows, so items 0 to 2 go in
  // the left column and items 3 and 4 in the right one, at x 130.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->setAutoExclusive(false);  // exclusivity is ours, so that "none" stays possible
    const int column = i / rows;
    const int row = i % rows;
    b->move(10 + column * 120, 18 + row * 24);
    b->adjustSize();
    connect(b, &QRadioButton::clicked, this, [this, i] { setItemIndex(i); });
    buttons_.push_back(b);
  }
}

int RadioGroup::itemIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

void RadioGroup::setItemIndex(int index) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == index);
}

}  // namespace navk::ui
