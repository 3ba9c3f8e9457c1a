#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>

#include <memory>

#include "app/group_box_frame.h"
#include "gtest/gtest.h"

namespace hc::testing {
namespace {

QImage drawn(QGroupBox& box) {
  return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The frame must look exactly as Fusion's own: a Qt whose Fusion places or draws it otherwise
// shows here.
TEST(GroupBoxFrame, DrawsExactlyAsFusionDoes) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
  GroupBoxFrameStyle own;
  for (const QString& title : {QStringLiteral("详情："), QString()}) {
    for (const bool checkable : {false, true}) {
      SCOPED_TRACE(title.toStdString() + (checkable ? ", checkable" : ""));
      QGroupBox ours(title);
      QGroupBox theirs(title);
      for (QGroupBox* box : {&ours, &theirs}) {
        box->setCheckable(checkable);
        box->resize(688, 176);
      }
      ours.setStyle(&own);
      theirs.setStyle(fusion.get());
      EXPECT_EQ(drawn(ours), drawn(theirs));
    }
  }
}

}  // namespace
}  // namespace hc::testing
