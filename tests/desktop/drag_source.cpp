// A drag source for the desktop's end-to-end test: a small window that, when
// the mouse is pressed in it, drags the files named on its command line (as
// file URLs, in their order). It prints "dragging" once the drag runs,
// "action N" whenever the drop target
// changes what it would do with them (N as Qt::DropAction: 1 copy, 0 none)
// and "done N" once the drag has ended. It keeps running after that: the
// drop target asks the source for the dropped data after the drop.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle("Vorlanx drag source");
    resize(160, 160);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    // Qt deletes the drag when the drop target has its data, which it asks
    // for after the drag has ended here.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
      std::printf("action %d\n", static_cast<int>(action));
      std::fflush(stdout);
    });
    // Said from within the drag's own event loop: the drag has the
    // pointer by then.
    QTimer::singleShot(0, [] {
      std::printf("dragging\n");
      std::fflush(stdout);
    });
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("done %d\n", static_cast<int>(done));
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& file : QApplication::arguments().mid(1)) {
    urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  }
  DragSource source(urls);
  source.show();
  return QApplication::exec();
}
