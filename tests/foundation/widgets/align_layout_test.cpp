/*
 * Checks how child widgets are placed, by aligned side or by anchored edges, at two levels. The
 * rectangle tests hand plain sizes to the calculations and compare the results. The layout tests
 * set the same properties on real widgets, then resize, hide, raise, delete or reparent them and
 * read the geometry. They read it straight after the action, with no turn of the event loop
 * between, so the layout has to be done by the time the Qt call returns. TForm supplies a shown
 * 400x300 parent, and the order in which a test adds panels to it is part of what is tested.
 */
#include "foundation/widgets/align_layout.h"

#include <QFrame>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rectangles are compared as text so that a failed expectation prints readable coordinates.
QString Rect_Text(const QRect& r)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A shown 400x300 form; children are created on it in the order the test needs.
struct TForm {
    // Owns the form, and through Qt's parent link every panel made on it; the raw pointers a test
    // holds are valid only while the TForm lives.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();

    TForm()
    {
        form->resize(400, 300);
        form->show();
    }

    // Adds a panel and aligns it at once. Only the size across the aligned edge matters to the
    // result: a top panel of 10x40 keeps its 40 and gets the form's full width.
    QFrame* Panel(TAlign align, int width, int height, const char* name = "")
    {
        auto* p = new QFrame(form.get());
        p->setObjectName(QString::fromLatin1(name));
        p->resize(width, height);
        // A child created on a parent that is already shown stays hidden until it is shown itself,
        // and a hidden child takes no room in the layout.
        p->show();
        Set_Align(p, align);
        return p;
    }
};

}  // namespace

// Tops and bottoms are cut off first over the full width, then left and right from the height that
// remains, and the client gets the rest, whatever the child order. Child order decides only
// between children of the same side. Results come back in the order of the items, not in the order
// of placing.
TEST(AlignRects, EdgesThenClientInTheirOrder)
{
    using A = TAlign;
    struct TCase {
        const char* name;
        QList<TAlign_Item> items;
        QList<QRect> want;
    };
    // Shared by several cases: a top or bottom takes only its height of 40 from it, and a client
    // takes nothing.
    const QRect r(0, 0, 50, 40);
    // In the last case the top takes 200 of the 300, yet the bottom keeps its own 200 and starts
    // at 300 - 200 = 100, over the top. The client starts below the top at 200 with height 0, not
    // a negative one.
    const TCase cases[] = {
        {.name = "top and bottom around the client",
         .items = {{.Align = A::alTop, .Rect = r}, {.Align = A::alBottom, .Rect = r}, {.Align = A::alClient, .Rect = r}},
         .want = {QRect(0, 0, 400, 40), QRect(0, 260, 400, 40), QRect(0, 40, 400, 220)}},
        {.name = "left beside the client",
         .items = {{.Align = A::alLeft, .Rect = QRect(0, 0, 100, 10)}, {.Align = A::alClient, .Rect = r}},
         .want = {QRect(0, 0, 100, 300), QRect(100, 0, 300, 300)}},
        {.name = "the client before the edges in child order still takes the rest",
         .items = {{.Align = A::alClient, .Rect = r}, {.Align = A::alRight, .Rect = QRect(0, 0, 80, 5)},
                   {.Align = A::alTop, .Rect = QRect(0, 0, 5, 30)}},
         .want = {QRect(0, 30, 320, 270), QRect(320, 30, 80, 270), QRect(0, 0, 400, 30)}},
        {.name = "two tops stack in child order, two bottoms from the edge up",
         .items = {{.Align = A::alTop, .Rect = QRect(0, 0, 1, 40)}, {.Align = A::alTop, .Rect = QRect(0, 0, 1, 30)},
                   {.Align = A::alBottom, .Rect = QRect(0, 0, 1, 20)}, {.Align = A::alBottom, .Rect = QRect(0, 0, 1, 10)}},
         .want = {QRect(0, 0, 400, 40), QRect(0, 40, 400, 30), QRect(0, 280, 400, 20), QRect(0, 270, 400, 10)}},
        {.name = "left and right take the height the top and bottom leave",
         .items = {{.Align = A::alRight, .Rect = QRect(0, 0, 60, 1)}, {.Align = A::alLeft, .Rect = QRect(0, 0, 70, 1)},
                   {.Align = A::alBottom, .Rect = QRect(0, 0, 1, 50)}},
         .want = {QRect(340, 0, 60, 250), QRect(0, 0, 70, 250), QRect(0, 250, 400, 50)}},
        {.name = "hidden and unaligned children keep their rects and take no room",
         .items = {{.Align = A::alTop, .Rect = QRect(5, 5, 10, 40), .Visible = false},
                   {.Align = A::alNone, .Rect = QRect(7, 8, 9, 10)}, {.Align = A::alClient, .Rect = r}},
         .want = {QRect(5, 5, 10, 40), QRect(7, 8, 9, 10), QRect(0, 0, 400, 300)}},
        {.name = "edges larger than the container leave an empty client",
         .items = {{.Align = A::alTop, .Rect = QRect(0, 0, 1, 200)}, {.Align = A::alBottom, .Rect = QRect(0, 0, 1, 200)},
                   {.Align = A::alClient, .Rect = r}},
         .want = {QRect(0, 0, 400, 200), QRect(0, 100, 400, 200), QRect(0, 200, 400, 0)}},
    };
    for (const TCase& c : cases) {
        const QList<QRect> got = Align_Rects(QRect(0, 0, 400, 300), c.items);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(Rect_Text(got[i]), Rect_Text(c.want[i])) << c.name << ", child " << i;
    }
}

TEST(AlignRects, ClientRectWithAnOffset)
{
    // The container starts at (2,3), so the top lies there and the client at 3 + 10 = 13 with the
    // remaining 50 - 10 = 40. The client's own null rectangle has no influence.
    const QList<QRect> got = Align_Rects(QRect(2, 3, 100, 50), {{.Align = TAlign::alTop, .Rect = QRect(0, 0, 1, 10)},
                                                               {.Align = TAlign::alClient, .Rect = QRect()}});
    EXPECT_EQ(got[0], QRect(2, 3, 100, 10));
    EXPECT_EQ(got[1], QRect(2, 13, 100, 40));
}

// The form grows by 100 across and 50 down. A side that is anchored keeps its distance to the
// form's edge: right alone moves x from 100 to 200, left and right together widen 60 to 160. With
// no side anchored the centre scales: 130 * 500 / 400 = 162.5, less half the width gives 132.5,
// rounded to 133; down, 60 * 350 / 300 = 70, less 10 gives 60.
TEST(AnchorRect, EdgesFollowTheAnchoredSides)
{
    struct TCase {
        const char* name;
        TAnchors anchors;
        QRect want;
    };
    // (100,50,60,20) in 400x300 grown to 500x350.
    const TCase cases[] = {
        {.name = "left and top stay", .anchors = akLeft | akTop, .want = QRect(100, 50, 60, 20)},
        {.name = "right moves", .anchors = akRight | akTop, .want = QRect(200, 50, 60, 20)},
        {.name = "left and right stretch", .anchors = akLeft | akRight | akTop, .want = QRect(100, 50, 160, 20)},
        {.name = "bottom moves", .anchors = akLeft | akBottom, .want = QRect(100, 100, 60, 20)},
        {.name = "top and bottom stretch", .anchors = akLeft | akTop | akBottom, .want = QRect(100, 50, 60, 70)},
        {.name = "no side keeps the centre's proportion", .anchors = TAnchors(), .want = QRect(133, 60, 60, 20)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Rect_Text(Anchor_Rect(QRect(100, 50, 60, 20), c.anchors, QSize(400, 300), QSize(500, 350))),
                  Rect_Text(c.want))
            << c.name;
}

TEST(AnchorRect, StretchNeverGoesBelowZero)
{
    // The form shrinks by 100 while the control is only 50 wide, so the plain sum would be -50;
    // the width stops at 0.
    EXPECT_EQ(Anchor_Rect(QRect(10, 10, 50, 20), akLeft | akRight | akTop, QSize(400, 300), QSize(300, 300)).width(), 0);
}

TEST(AlignLayout, TopBottomAndClientPanelsFollowTheFormsSize)
{
    TForm f;
    QFrame* top = f.Panel(TAlign::alTop, 10, 40);
    QFrame* bottom = f.Panel(TAlign::alBottom, 10, 40);
    QFrame* client = f.Panel(TAlign::alClient, 10, 10);
    // The client was added last, so its place already accounts for both edges: 300 - 40 - 40 =
    // 220.
    EXPECT_EQ(client->geometry(), QRect(0, 40, 400, 220));
    EXPECT_EQ(bottom->geometry(), QRect(0, 260, 400, 40));

    f.form->resize(600, 500);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 600, 40));
    EXPECT_EQ(bottom->geometry(), QRect(0, 460, 600, 40));
    EXPECT_EQ(client->geometry(), QRect(0, 40, 600, 420));
}

TEST(AlignLayout, LeftPanelAndClient)
{
    TForm f;
    f.Panel(TAlign::alLeft, 100, 10);
    QFrame* client = f.Panel(TAlign::alClient, 10, 10);
    EXPECT_EQ(client->x(), 100);
    EXPECT_EQ(client->width(), 300);
}

TEST(AlignLayout, RaisingAPanelMovesItLastInTheOrder)
{
    TForm f;
    QFrame* first = f.Panel(TAlign::alTop, 10, 40);
    QFrame* second = f.Panel(TAlign::alTop, 10, 30);
    // Equal sides stack in child order, so the second top starts below the first one's 40.
    EXPECT_EQ(second->y(), 40);
    // Raising a widget moves it to the end of its parent's child list, which is also the stacking
    // order of the tops: the second goes to 0 and the first below its 30.
    first->raise();
    EXPECT_EQ(second->y(), 0);
    EXPECT_EQ(first->y(), 30);
}

TEST(AlignLayout, HiddenResizedOrRemovedEdgesGiveTheClientItsRoom)
{
    TForm f;
    QFrame* top = f.Panel(TAlign::alTop, 10, 40);
    QFrame* left = f.Panel(TAlign::alLeft, 100, 10);
    QFrame* client = f.Panel(TAlign::alClient, 10, 10);
    EXPECT_EQ(client->geometry(), QRect(100, 40, 300, 260));

    top->hide();
    EXPECT_EQ(client->geometry(), QRect(100, 0, 300, 300));
    top->show();
    // The width is passed unchanged because the layout sets it; the new height of 60 is kept and
    // pushes the client down.
    top->resize(top->width(), 60);
    EXPECT_EQ(client->geometry(), QRect(100, 60, 300, 240));
    // Deleting a child takes it out of the parent's list, so the form does not delete it again,
    // and the client gets its 100 back.
    delete left;
    EXPECT_EQ(client->geometry(), QRect(0, 60, 400, 240));
}

TEST(AlignLayout, AnchoredControlsFollowTheFormsEdges)
{
    TForm f;
    auto* right = new QLineEdit(f.form.get());
    right->setGeometry(300, 20, 80, 21);
    Set_Anchors(right, akRight | akTop);
    auto* wide = new QLineEdit(f.form.get());
    wide->setGeometry(20, 260, 360, 21);
    Set_Anchors(wide, akLeft | akRight | akBottom);
    // Never given anchors, so it shows that a control without them keeps its place when the form
    // grows.
    auto* plain = new QLineEdit(f.form.get());
    plain->setGeometry(20, 20, 80, 21);

    f.form->resize(500, 400);
    EXPECT_EQ(right->geometry(), QRect(400, 20, 80, 21));
    // Right gap 400 - 380 = 20 and bottom gap 300 - 281 = 19 are both kept: the width grows by 100
    // to 460 and y moves by 100 to 360.
    EXPECT_EQ(wide->geometry(), QRect(20, 360, 460, 21));
    EXPECT_EQ(plain->geometry(), QRect(20, 20, 80, 21));
}

TEST(AlignLayout, AResizeWhileHiddenIsAppliedWhenShown)
{
    QWidget form;
    form.resize(400, 300);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(300, 20, 80, 21);
    Set_Anchors(edit, akRight | akTop);
    auto* client = new QFrame(&form);
    Set_Align(client, TAlign::alClient);
    // Qt holds back the resize event of a hidden widget until it is shown, so the anchored edit
    // still has its old place here.
    form.resize(450, 300);
    // Placed for the new size: the resize not yet applied does not move it.
    auto* later = new QLineEdit(&form);
    later->setGeometry(360, 50, 80, 21);
    Set_Anchors(later, akRight | akTop);
    // Showing applies the growth of 50 to the first edit, 300 to 350. The later one was anchored
    // at the width of 450 and must not be moved by the same 50 again, to 410.
    form.show();
    EXPECT_EQ(edit->x(), 350);
    EXPECT_EQ(later->x(), 360);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 450, 300));
}

TEST(AlignLayout, RightToLeftFormsKeepAbsolutePositions)
{
    TForm f;
    f.form->setLayoutDirection(Qt::RightToLeft);
    QFrame* left = f.Panel(TAlign::alLeft, 100, 10);
    f.form->resize(500, 300);
    // Mirrored, the panel would lie at x = 400; a left panel stays at 0 under either direction.
    EXPECT_EQ(left->geometry(), QRect(0, 0, 100, 300));
}

TEST(AlignLayout, APanelMovedToAnotherContainerIsLaidOutThere)
{
    TForm f;
    QFrame* top = f.Panel(TAlign::alTop, 10, 40);
    QFrame* client = f.Panel(TAlign::alClient, 10, 10);
    auto* other = new QFrame(f.form.get());
    other->setGeometry(0, 0, 200, 100);
    top->setParent(other);
    // Changing the parent hides a widget, so it has to be shown again before it is laid out in the
    // new container.
    top->show();
    // The old container must be laid out again too: the client gets back the 40 the panel took.
    EXPECT_EQ(client->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 40));
}

TEST(AlignLayout, PropertiesDefaultAndKeepTheirValues)
{
    // A widget with no parent has no container to be laid out in, so this checks only that the
    // values are stored, independently of each other.
    QWidget w;
    EXPECT_EQ(Align_Of(&w), TAlign::alNone);
    EXPECT_EQ(Anchors_Of(&w), Default_Anchors);
    EXPECT_EQ(Tag_Of(&w), 0);
    Set_Tag(&w, 1005);
    Set_Align(&w, TAlign::alRight);
    Set_Anchors(&w, akRight);
    EXPECT_EQ(Tag_Of(&w), 1005);
    EXPECT_EQ(Align_Of(&w), TAlign::alRight);
    EXPECT_EQ(Anchors_Of(&w), TAnchors(akRight));
}
