#include <algorithm>
#include <cstdint>
#include <string>

#include "LayoutFixture.h"

namespace {

using webtest::LayoutFixture;
using Kind = DrawCommand::Kind;

class TableLayout : public LayoutFixture {};

TEST_F(TableLayout, EmptyTablesOnlyAdvance)
{
    for (const char* html : {"<table></table>x", "<table><tr></tr></table>x", "<table><caption>c</caption></table>x"})
        EXPECT_EQ(find(lay(html), Kind::Text, "x")->y, 4) << html;
}

TEST_F(TableLayout, ColumnWidths)
{
    const std::string sentence = "a long sentence that takes up a lot of room";
    const std::string html = "<table cellpadding=2><tr><td>a</td><td>" + sentence + "</td></tr></table>";
    auto r = lay(html);
    const int c0 = std::max(8, width("a") + 4);
    EXPECT_EQ(find(r, Kind::Text, "a")->x, 2);
    EXPECT_EQ(find(r, Kind::Text, sentence)->x, c0 + 2);

    // Too wide for 100 pixels: no column narrower than its widest word; the
    // room above that goes to the column that wants more, which wraps.
    r = lay(html, 100);
    EXPECT_EQ(find(r, Kind::Text, "a")->x, 2);
    const auto texts = all(r, Kind::Text);
    EXPECT_EQ(texts[1]->x, c0 + 2);
    EXPECT_GT(texts.size(), 2u);
    // A header's bold word keeps its width however much the notes want.
    const std::string notes = "Doors bricked up on every floor during the refit, eighty-eight steps from B1 to the fourth";
    r = lay("<table border=1 cellpadding=4><tr><th>Place</th><th>Camera</th><th>Notes</th></tr>"
            "<tr><td>Hall B, third floor</td><td>CAM03</td><td>" + notes + "</td></tr></table>",
            300);
    EXPECT_NE(find(r, Kind::Text, "Camera"), nullptr);
    EXPECT_NE(find(r, Kind::Text, "CAM03"), nullptr);
    // Least widths that do not fit: each column holds its widest word and
    // the table is wider than the room.
    r = lay("<table cellpadding=2><tr><td>a</td><td>" + sentence + "</td></tr></table>", 20);
    EXPECT_EQ(all(r, Kind::Text)[1]->x, c0 + 2);
    EXPECT_EQ(r.contentWidth, c0 + 2 + width("sentence"));

    struct WidthCase {
        const char* attr;
        int boxWidth;
    };
    const int natural = std::max(4, width("x"));
    const WidthCase widths[] = {{"width=50%", 300}, {"width=0", 600}, {"width=150%", 600},
                                {"", natural},      {"width=400", 400}, {"width=99999", 600}};
    for (const auto& c : widths) {
        auto t = lay(std::string("<table bgcolor=red cellpadding=0 ") + c.attr + "><tr><td>x</td></tr></table>");
        const DrawCommand* box = find(t, Kind::Box);
        ASSERT_NE(box, nullptr) << c.attr;
        EXPECT_EQ(box->w, c.boxWidth) << c.attr;
        EXPECT_EQ(&t.commands[0], box);
    }

    r = lay("<table width=500 cellpadding=0><tr><td width=30%>a</td><td>b</td></tr></table>");
    EXPECT_EQ(find(r, Kind::Text, "a")->x, 0);
    EXPECT_EQ(find(r, Kind::Text, "b")->x, 150);
    r = lay("<table cellpadding=0><tr><td width=120>a</td><td>b</td></tr><tr><td colspan=2>wide</td></tr></table>");
    EXPECT_EQ(find(r, Kind::Text, "b")->x, 120);
}

// Columns given in pixels or percent, and columns that share a narrow room,
// still hold their widest word whole: what they take comes out of the
// columns with room to spare, and only when nothing is left does the table
// reach past the room.
TEST_F(TableLayout, NoColumnCutsAWord)
{
    Font* bold = font(HtmlLayout::Bold, 3);
    const std::string head = "<table width=100% border=1 cellspacing=0 cellpadding=3><tr><td width=24></td>"
                             "<td><b>Forum</b></td><td width=40><b>Threads</b></td>"
                             "<td width=48><b>Posts</b></td><td width=170><b>Last Post</b></td></tr>"
                             "<tr><td></td><td>Coffee, vending machines, the radio at 3 am. Anything goes.</td>"
                             "<td>12</td><td>40</td><td>by someone</td></tr></table>";
    struct Case {
        int room;
        bool fits;
    };
    for (const Case c : {Case{700, true}, Case{450, true}, Case{150, false}}) {
        SCOPED_TRACE(c.room);
        const auto r = lay(head, c.room);
        for (const char* word : {"Forum", "Threads", "Posts"}) {
            const DrawCommand* text = find(r, Kind::Text, word);
            ASSERT_NE(text, nullptr) << word;
            EXPECT_EQ(text->w, width(word, bold));
        }
        // Every cell's frame holds its text.
        for (const DrawCommand* text : all(r, Kind::Text)) {
            bool inside = false;
            for (const DrawCommand* cell : all(r, Kind::Bevel))
                inside = inside || (cell->color == 0xffffffffu && text->x >= cell->x &&
                                    text->x + text->w <= cell->x + cell->w && text->y >= cell->y &&
                                    text->y < cell->y + cell->h);
            EXPECT_TRUE(inside) << text->text;
        }
        EXPECT_EQ(r.contentWidth <= c.room, c.fits) << r.contentWidth;
    }
    // A percent column narrower than its word takes what it needs from the
    // columns beside it.
    const auto r = lay("<table cellpadding=0><tr><td width=5%><b>Threads</b></td><td>one two three four five six seven "
                       "eight nine ten eleven twelve thirteen</td></tr></table>",
                       300);
    EXPECT_EQ(find(r, Kind::Text, "Threads")->w, width("Threads", bold));
    EXPECT_LE(r.contentWidth, 300);
}

TEST_F(TableLayout, HeaderCellsBordersAndAlignment)
{
    Font* bold = font(HtmlLayout::Bold, 3);
    auto r = lay("<table width=600 cellpadding=0><tr><th>Head</th><th align=left>L</th></tr></table>");
    const DrawCommand* head = find(r, Kind::Text, "Head");
    const DrawCommand* left = find(r, Kind::Text, "L");
    EXPECT_EQ(head->font, bold);
    EXPECT_EQ(left->font, bold);
    const int w0 = width("Head", bold), w1 = width("L", bold);
    const int col0 = w0 + (600 - w0 - w1) / 2;
    EXPECT_EQ(head->x, (col0 - w0) / 2);
    EXPECT_EQ(left->x, col0);

    r = lay("<table border=1><tr><td>x</td></tr></table>");
    const auto bevels = all(r, Kind::Bevel);
    ASSERT_EQ(bevels.size(), 2u);
    EXPECT_EQ(bevels[0]->shadeColor, 0xff808080u); // sunken cell
    EXPECT_EQ(bevels[0]->color, 0xffffffffu);
    EXPECT_EQ(bevels[0]->x, 3);
    EXPECT_EQ(bevels[0]->y, 4 + 3);
    EXPECT_EQ(bevels[1]->shadeColor, 0xffffffffu); // raised table
    EXPECT_EQ(bevels[1]->color, 0xff808080u);
    EXPECT_EQ(bevels[1]->x, 0);
    EXPECT_EQ(bevels[1]->y, 4);
    EXPECT_EQ(bevels[1]->w, 1 + 2 + bevels[0]->w + 2 + 1);
    EXPECT_EQ(bevels[1]->h, 1 + 2 + bevels[0]->h + 2 + 1);
    EXPECT_EQ(find(r, Kind::Text, "x")->x, 3 + 4);

    r = lay("<table border=2 bordercolor=navy><tr><td>x</td><td border=0>y</td></tr></table>");
    const auto solids = all(r, Kind::SolidBorder);
    ASSERT_EQ(solids.size(), 2u);
    for (const DrawCommand* s : solids) {
        EXPECT_EQ(s->borderWidth, 2);
        EXPECT_EQ(s->color, 0xff800000u);
    }
    EXPECT_TRUE(all(r, Kind::Bevel).empty());

    const int h = height(regular());
    EXPECT_EQ(find(lay("<table cellpadding=0><tr><td></td></tr></table>x"), Kind::Text, "x")->y, 4 + h + 4);

    r = lay("<table cellpadding=3><tr><td valign=bottom>a</td><td valign=middle>m</td><td>b<br>c<br>d</td>"
            "</tr></table>");
    const int rowH = 3 * h + 6;
    EXPECT_EQ(find(r, Kind::Text, "a")->y + h, 4 + rowH - 3);
    EXPECT_EQ(find(r, Kind::Text, "m")->y, 4 + (rowH - (h + 6)) / 2 + 3);
    EXPECT_EQ(find(r, Kind::Text, "b")->y, 4 + 3);

    r = lay("<table><tr bgcolor=red><td>a</td><td bgcolor=blue>b</td></tr></table>");
    const auto boxes = all(r, Kind::Box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->color, 0xff0000ffu);
    EXPECT_EQ(boxes[1]->color, 0xffff0000u);
}

TEST_F(TableLayout, FormActionReachesIntoCellsOnlyFromInside)
{
    auto r = lay("<form action=go><table><tr><td><input type=submit></td></tr></table></form>");
    EXPECT_EQ(find(r, Kind::FormControl)->formAction, "");
    r = lay("<table><tr><td><form action=go><input type=submit></form></td></tr></table>");
    EXPECT_EQ(find(r, Kind::FormControl)->formAction, "go");
}

} // namespace
