#pragma once

#include <QLabel>

namespace hc {

// A label of one line: line breaks in its text are drawn as spaces. text() keeps the text as it
// was set.
class SingleLineLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit SingleLineLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace hc
