// A small drag source for the end-to-end tests: a window that offers the
// URLs of its command line (a path is taken as a file URL) by the desktop's
// drag and drop (XDND on X11), and prints whether the drop was taken.
//   tovra_dragsource URL_OR_PATH...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class TDragSource : public QLabel {
public:
    QList<QUrl> Urls;

protected:
    void mousePressEvent(QMouseEvent* Event) override { FPress = Event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        if (!(Event->buttons() & Qt::LeftButton) ||
            (Event->position().toPoint() - FPress).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(Urls);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
    }

private:
    QPoint FPress;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TDragSource source;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        source.Urls << (a.startsWith('/') ? QUrl::fromLocalFile(a) : QUrl(a));
    }
    source.setText("drag me");
    source.setAlignment(Qt::AlignCenter);
    source.setWindowTitle("Tovra drag source");
    source.resize(160, 80);
    source.show();
    return app.exec();
}
