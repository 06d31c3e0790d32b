// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// maps one window of the bar's size with the bar's widgets, made the plainest
// way Qt offers and nothing more: an upper and a lower panel, a drop-down
// list of ten entries, five tool buttons with small images, ten push buttons
// and a two-arrow spin control. No settings, no files, no second window.
//
//   bare_bar [HEIGHT]    client height 50 (default, the bar's small state) or 242

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int height = argc > 1 ? std::atoi(argv[1]) : 50;

    QWidget bar;
    bar.setWindowTitle("Tovra");
    bar.setFixedSize(120, height);
    QFont font("Times New Roman");
    font.setPixelSize(11);
    bar.setFont(font);

    auto* top = new QFrame(&bar);
    top->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    top->setGeometry(0, 0, 120, 53);
    for (int i = 0; i < 5; ++i) {
        QPixmap glyph(16, 16);
        glyph.fill(QColor::fromHsv(i * 60, 200, 200));
        auto* tool = new QToolButton(top);
        tool->setIcon(QIcon(glyph));
        tool->setToolTip(QString("Tool %1").arg(i + 1));
        tool->setAutoRaise(true);
        tool->setGeometry(2 + 23 * i, 3, 23, 25);
    }
    auto* sections = new QComboBox(top);
    sections->setGeometry(3, 30, 114, 19);
    for (int i = 1; i <= 10; ++i)
        sections->addItem(QString("%1) SECTION").arg(i));
    sections->setMaxVisibleItems(10);

    auto* lower = new QFrame(&bar);
    lower->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lower->setGeometry(0, 53, 120, 189);
    lower->setAutoFillBackground(true);
    QPalette pal = lower->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    lower->setPalette(pal);
    for (int n = 1; n <= 10; ++n) {
        auto* b = new QPushButton("?", lower);
        b->setGeometry(8, 4 + 18 * (n - 1), 90, 19);
    }
    auto* up = new QToolButton(lower);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    up->setGeometry(97, 5, 17, 90);
    auto* down = new QToolButton(lower);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    down->setGeometry(97, 95, 17, 90);

    bar.show();
    return app.exec();
}
