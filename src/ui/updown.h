#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace navk::ui {

// An up/down control beside an edit field: an integer position within a
// range, moved by the arrows in steps. When linked to its edit field, the
// field shows the position by itself; otherwise the click handler writes it.
// Setting the position from code does not count as a click.
class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QWidget* parent, int minimum, int maximum, int step, int position);

  void setAssociate(QLineEdit* edit) {
    associate_ = edit;
    showPosition();
  }

  int position() const { return position_; }
  void setPosition(int position);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int step() const { return step_; }

  // What a click on the arrows does: move, then report the click.
  void clickUp();
  void clickDown();

 signals:
  void clicked();

 private:
  void showPosition();

  int minimum_;
  int maximum_;
  int step_;
  int position_;
  QLineEdit* associate_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace navk::ui
