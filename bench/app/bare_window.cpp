// A bare Qt Widgets window for comparing the program's start with: the same kinds of controls
// as the main window (a button, two lists with titled columns, a label and an edit box) with
// the same Chinese texts, so that both load the CJK font, at the same size. Shown and closed as
// the program is when HOTCOMMENTS_EXIT_WHEN_SHOWN is set; nothing else.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

namespace {

// The controls are members, each a child of the window: a member is destroyed before the
// window's base class would delete its children, and takes itself off the window's list then.
class BareWindow final : public QWidget {
 public:
  BareWindow() {
    setFixedSize(888, 528);
    set_up(song_list_, {QStringLiteral("序号"), QStringLiteral("作者"), QStringLiteral("标题")},
           {8, 8, 300, 470});
    set_up(comment_list_,
           {QStringLiteral("序号"), QStringLiteral("评论人"), QStringLiteral("内容"),
            QStringLiteral("时间"), QStringLiteral("赞")},
           {330, 8, 300, 470});
    nickname_.setGeometry(650, 8, 230, 30);
    content_.setGeometry(650, 48, 230, 430);
    button_.setGeometry(8, 488, 150, 32);
  }

 private:
  static void set_up(QTreeWidget& list, const QStringList& titles, QRect place) {
    list.setHeaderLabels(titles);
    list.setRootIsDecorated(false);
    list.setGeometry(place);
  }

  QTreeWidget song_list_{this};
  QTreeWidget comment_list_{this};
  QLabel nickname_{QStringLiteral("评论人昵称"), this};
  QPlainTextEdit content_{QStringLiteral("点击左侧歌曲查看热评，\n点击评论查看详情。"), this};
  QPushButton button_{QStringLiteral("获取热门歌曲"), this};
};

}  // namespace

int main(int argc, char** argv) {
  const QApplication application(argc, argv);
  BareWindow window;
  window.show();
  if (qEnvironmentVariableIsSet("HOTCOMMENTS_EXIT_WHEN_SHOWN")) {
    while (!window.windowHandle()->isExposed()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    window.repaint();
    return 0;
  }
  return QApplication::exec();
}
