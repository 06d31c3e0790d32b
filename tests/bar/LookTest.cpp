// The three windows as they are drawn: every label, check box and button
// text fits its box with the font its widget really uses, and no text runs
// into a neighbouring control.

#include "tests/bar/BarTestEnv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <sstream>
#include <vector>

namespace {

// How far below the top of its first line a text's ink reaches: the last
// line's baseline and the deepest descender the text has (a text without
// descenders needs no room for them).
int inkHeight(const QFontMetrics& Fm, int Lines, const QString& Text)
{
    return (Lines - 1) * Fm.lineSpacing() + Fm.ascent() + std::max(0, Fm.tightBoundingRect(Text).bottom()) + 1;
}

std::string sizeText(int W, int H) { return std::to_string(W) + "x" + std::to_string(H); }

// The rectangle a widget's text takes, in its parent's coordinates; empty
// when the widget shows no text. Why tells what does not fit the box.
QRect textRect(QWidget* W, std::string& Why)
{
    const QFontMetrics fm(W->font());
    const QRect g = W->geometry();
    auto check = [&](int Width, int Height, int RoomWidth, int RoomHeight) {
        if (Width > RoomWidth || Height > RoomHeight)
            Why = "needs " + sizeText(Width, Height) + " in " + sizeText(RoomWidth, RoomHeight);
    };
    if (auto* l = qobject_cast<QLabel*>(W); l && !l->text().isEmpty()) {
        // Drawn from the top left, wrapped at the label's width.
        QRect need = fm.boundingRect(QRect(0, 0, l->wordWrap() ? g.width() : 10000, 10000),
                                     (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::AlignLeft, l->text());
        const int lines = (need.height() - fm.height()) / fm.lineSpacing() + 1;
        need.setHeight(inkHeight(fm, lines, l->text()));
        check(need.width(), need.height(), g.width(), g.height());
        return QRect(g.topLeft(), need.size());
    }
    if (auto* c = qobject_cast<QCheckBox*>(W); c && !c->text().isEmpty()) {
        // The indicator, the spacing, then the text, centred in the height.
        QStyleOptionButton opt;
        opt.initFrom(c);
        opt.text = c->text();
        const int indicator = c->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, c) +
                              c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, c);
        const int width = indicator + fm.horizontalAdvance(c->text());
        const int ink = inkHeight(fm, 1, c->text());
        check(width, ink, g.width(), g.height());
        return QRect(g.left(), g.top() + std::max(0, (g.height() - fm.height()) / 2), width, ink);
    }
    // Push buttons and the notebook's tabs; the bar's buttons show the
    // slots' captions, which are the user's.
    QAbstractButton* b = qobject_cast<QPushButton*>(W);
    if (!b)
        b = qobject_cast<QToolButton*>(W);
    if (b && !b->text().isEmpty()) {
        // Centred inside the button's frame.
        const int frame = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        check(fm.horizontalAdvance(b->text()) + frame, inkHeight(fm, 1, b->text()), g.width(), g.height());
        return g;
    }
    return {};
}

// Every text widget under Top (shown ones only) that is cut or runs into a
// sibling.
std::vector<std::string> misfits(QWidget* Top)
{
    std::vector<std::string> out;
    for (QWidget* w : Top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(Top) || w->isWindow())
            continue;
        std::string why;
        const QRect text = textRect(w, why);
        if (text.isEmpty())
            continue;
        const std::string name = w->objectName().isEmpty() ? w->metaObject()->className()
                                                           : w->objectName().toStdString();
        const std::string label = name + " \"" +
                                  (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                            : qobject_cast<QAbstractButton*>(w)->text())
                                      .toStdString() +
                                  "\"";
        if (!why.empty())
            out.push_back(label + " " + why);
        for (QObject* o : w->parentWidget()->children()) {
            auto* sib = qobject_cast<QWidget*>(o);
            if (!sib || sib == w || !sib->isVisibleTo(Top) || sib->isWindow())
                continue;
            // Only controls drawn over the text hide it: those made later.
            const QRect hit = text.intersected(sib->geometry());
            if (!hit.isEmpty() && w->parentWidget()->children().indexOf(sib) > w->parentWidget()->children().indexOf(w))
                out.push_back(label + " runs under " + sib->objectName().toStdString() + " (" +
                              sib->metaObject()->className() + ")");
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& V)
{
    std::ostringstream s;
    for (const auto& l : V)
        s << "\n  " << l;
    return s.str();
}

} // namespace

TEST_F(BarTest, EveryTextFitsItsBoxOnEveryWindowAndPage)
{
    openWindows();
    BarFrm->Show();
    BarFrm->SetHeight(270);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(BarFrm->Widget()));
    EXPECT_EQ(misfits(BarFrm->Widget()), std::vector<std::string>{}) << joined(misfits(BarFrm->Widget()));

    CfgFrm->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(CfgFrm->Widget()));
    for (int page = 0; page <= 10; ++page) {
        CfgFrm->TabbedNotebook1->SetPageIndex(page);
        const auto bad = misfits(CfgFrm->Widget());
        EXPECT_EQ(bad, std::vector<std::string>{}) << "page " << page << joined(bad);
    }
    CfgFrm->Hide();

    AboutBox->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(AboutBox->Widget()));
    const auto bad = misfits(AboutBox->Widget());
    EXPECT_EQ(bad, std::vector<std::string>{}) << joined(bad);
    AboutBox->Hide();
}

TEST_F(BarTest, ALongCaptionStaysOnItsButtonsFace)
{
    // A caption of the 30 bytes a slot holds is far wider than the 90 pixel
    // button: the button is painted into a larger image, and no pixel
    // outside its face (inside the outline and the bevel) may differ from
    // the button painted without a caption. Pressed, the face loses one
    // pixel of bevel.
    const std::string caption = "WIDE CAPTIONS FILL THE BUTTON!";
    ASSERT_EQ(caption.size(), 30u);
    openWindows();
    TButton3D* button = BarFrm->Button1;
    const QSize size = button->Widget()->size();
    ASSERT_EQ(size, QSize(90, 19));
    const QPoint at(100, 20);
    const QRect face = QRect(at, size).adjusted(3, 3, -3, -3);
    auto paint = [&](const std::string& Caption, bool Down) {
        button->SetCaption(Caption);
        QImage image(size.width() + 200, size.height() + 40, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        p.translate(at);
        button->PaintButton(p, Down, false);
        p.end();
        return image;
    };
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "pressed" : "up");
        const QImage bare = paint("", down);
        const QImage written = paint(caption, down);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                if (bare.pixel(x, y) != written.pixel(x, y))
                    ++(face.contains(x, y) ? inside : outside);
        EXPECT_EQ(outside, 0) << "pixels of the caption off the face";
        EXPECT_GT(inside, 0) << "no caption on the face";
    }
}
