/*
 * Checks how report bands are laid out into pages, with bands and pages written as short strings
 * so that a whole case fits in one row. bandsOf turns the text into Box values, paginate or a
 * Paginator lays them out on the small page given by geometry(), and pagesOf turns the result back
 * into text to compare. The result of paginate is also the reference for two other ways of driving
 * a Paginator: in small steps over a known list, and with bands that arrive a few at a time while
 * finished pages are taken away.
 */
#include "host/report/reportpagination.h"

#include <QtTest>

using namespace reportpagination;
using Kind = ReportBand::Kind;

namespace {

// Bands written as "kind[level]:height[:balance or caption]" separated by blanks, e.g.
// "H1:4:Filial 0001 O:3:1000 D:4:900 T:3 C:3"; '_' stands for a blank inside a caption.
std::vector<Box> bandsOf(const QString &text)
{
    std::vector<Box> bands;
    for (const QString &token : text.split(u' ', Qt::SkipEmptyParts)) {
        // "H1:2:Filial_A" gives level 1, height 2 and the label "Filial A". The third part is
        // optional: a band without it keeps the default balance, which is how a book without
        // balances is written.
        const QStringList parts = token.split(u':');
        Box b;
        const QString kind = parts[0];
        switch (kind[0].unicode()) {
        case 'H': b.kind = Kind::GroupHeader; b.level = kind.mid(1).toInt(); break;
        case 'O': b.kind = Kind::Opening; break;
        case 'D': b.kind = Kind::Detail; break;
        case 'E': b.kind = Kind::Empty; break;
        case 'T': b.kind = Kind::Totals; break;
        case 'C': b.kind = Kind::Closing; break;
        case 'S': b.kind = Kind::Summary; break;
        case 'G': b.kind = Kind::GrandTotals; break;
        case 'P': b.kind = Kind::Detail; b.newPage = true; break; // a detail that starts a page
        }
        b.height = parts.value(1).toDouble();
        if (parts.size() > 2) {
            if (b.kind == Kind::GroupHeader)
                b.label = QString(parts[2]).replace(u'_', u' ');
            else
                b.balance = parts[2].toLongLong();
        }
        bands.push_back(b);
    }
    return bands;
}

// Pages as "items | items": a band's index, "A=n" carried out, "T=n" carried in,
// ">caption" a continuation heading (blanks as '_', without " (continuação)"), "@y" after an
// item when its position is checked.
QString pagesOf(const std::vector<Page> &pages, bool withPositions)
{
    QStringList out;
    for (const Page &p : pages) {
        QStringList items;
        for (const Item &i : p.items) {
            QString t;
            switch (i.synthetic) {
            case Synthetic::None: t = QString::number(i.band); break;
            case Synthetic::CarryOut: t = QStringLiteral("A=%1").arg(i.balance); break;
            case Synthetic::CarryIn: t = QStringLiteral("T=%1").arg(i.balance); break;
            case Synthetic::Continuation: {
                QString label = i.label;
                // A label without the suffix must not slip through the chop below: the marker adds
                // 15 characters and 14 are taken off, so a "!" stays behind and the comparison
                // fails.
                if (!label.endsWith(QStringLiteral(" (continuação)")))
                    label += QStringLiteral("!missing-suffix");
                label.chop(QStringLiteral(" (continuação)").size());
                t = u'>' + label.replace(u' ', u'_');
                break;
            }
            }
            if (withPositions)
                t += QStringLiteral("@%1").arg(i.y);
            items.append(t);
        }
        out.append(items.join(u' '));
    }
    return out.join(QStringLiteral(" | "));
}

// Read the heights in the rows against these numbers. A continued page with a balance has 20 - 3 -
// 2 = 15 mm left for bands, or 13 if it must also carry out.
Geometry geometry()
{
    Geometry g;
    g.bodyTop = 10;
    g.bodyBottom = 30; // 20 mm of body
    g.carry = 2;
    g.continuation = 3;
    return g;
}

} // namespace

class tst_reportpagination : public QObject
{
    Q_OBJECT

private slots:
    void shouldBreakPagesAndCarryFigures_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<bool>("positions");
        QTest::addColumn<QString>("pages");

        QTest::newRow("all on one page, one under the other")
            << "H1:4:Filial_0001 O:3:1000 D:4:900 T:3 C:3" << true << "0@10 1@14 2@17 3@21 4@24";
        QTest::newRow("nothing at all") << "" << false << "";
        // 20 mm of body, 2 kept for "A transportar": the fifth detail no longer fits.
        QTest::newRow("balance carried to the next page")
            << "O:2:1000 D:4:900 D:4:800 D:4:700 D:4:600 D:4:500 T:2 C:2" << true
            << "0@10 1@12 2@16 3@20 4@24 A=600@28 | T=600@10 5@12 6@16 7@18";
        // Both groups share one continuation line. Page 1 holds 2+2+2+5+5 = 16, and a third detail
        // would end at 21. The 30 carried is the balance of band 4, the last one placed.
        QTest::newRow("headings of the open groups repeated, then the balance")
            << "H1:2:Empresa_01 H2:2:Filial_0001 O:2:50 D:5:40 D:5:30 D:5:20 D:5:10" << false
            << "0 1 2 3 4 A=30 | >Empresa_01__·__Filial_0001 T=30 5 6";
        // The first five bands take 18, so heading 5 would just fit, but not the opening line
        // under it, and both move. Band 4 has closed the first group, so no balance is carried.
        QTest::newRow("a heading moves on with the first line under it")
            << "H1:2:Filial_A O:2:10 D:6:9 D:6:8 C:2 H1:2:Filial_B O:2:5 D:4:4" << false
            << "0 1 2 3 4 | 5 6 7";
        // Heading 4 replaces the level 2 caption, so only level 1 is continued. It would end at 18
        // + 2 = 20 with no room for its detail, which sends it to page 2.
        QTest::newRow("an inner heading on a new page repeats the outer one")
            << "H1:2:Empresa_01 H2:2:Filial_A D:7 D:7 H2:2:Filial_B D:7" << false
            << "0 1 2 3 | >Empresa_01 4 5";
        // Bands 0 to 4 take 16 and the totals alone would end at 18, but with the closing balance
        // they need 21, so both move.
        QTest::newRow("totals stay with the closing balance")
            << "O:2:100 D:4:90 D:4:80 D:4:70 D:2:60 T:2 C:3" << false
            << "0 1 2 3 4 A=60 | T=60 5 6";
        // Without a balance no room is kept for a carry line: 2 + 3 * 6 = 20 fills the page
        // exactly.
        QTest::newRow("a book without balances carries nothing")
            << "H1:2:Filial_A D:6 D:6 D:6 D:6" << false << "0 1 2 3 | >Filial_A 4";
        QTest::newRow("a forced page break") << "D:2 D:2 P:2 D:2" << false << "0 1 | 2 3";
        // A height of 25 cannot fit in 20 even on an empty page, so the band has to be placed
        // there all the same.
        QTest::newRow("a band taller than a page gets a page of its own")
            << "D:2 D:25 D:2" << false << "0 | 1 | 2";
        // The first S ends at 2 + 4 + 3 + 6 = 15 and the second would end at 21. The 90 of band 1
        // is not carried, because band 2 has already closed the balance.
        QTest::newRow("after the closing balance nothing is carried")
            << "O:2:100 D:4:90 C:3 S:6 S:6 G:6" << false << "0 1 2 3 | 4 5";
    }

    void shouldBreakPagesAndCarryFigures()
    {
        QFETCH(QString, bands);
        QFETCH(bool, positions);
        QFETCH(QString, pages);
        const std::vector<Box> boxes = bandsOf(bands);
        const auto laidOut = paginate(boxes, geometry());
        // No bands must still give one page without items. The text cannot show this, since
        // pagesOf gives "" for no pages as well.
        if (boxes.empty()) {
            QCOMPARE(int(laidOut.size()), 1);
            QVERIFY(laidOut.front().items.empty());
            return;
        }
        QCOMPARE(pagesOf(laidOut, positions), pages);
    }

    void shouldLayOutInStepsAsAtOnce()
    {
        // A long book laid out a few bands at a time gives the same pages, and every page it
        // called complete stays as it was.
        std::vector<Box> boxes = bandsOf(QStringLiteral("H1:2:Filial_A O:2:100000"));
        // The heights repeat as 8, 4, 4, so pairs take 12, 12 or 8 and a third detail does not fit
        // in the 13 mm of a continued page. At two a page, 500 details give about 250 pages.
        for (int i = 0; i < 500; ++i)
            boxes.push_back(bandsOf(QStringLiteral("D:%1:%2").arg(i % 3 == 0 ? 8 : 4).arg(100000 - i)).front());
        boxes.push_back(bandsOf(QStringLiteral("T:2")).front());
        boxes.push_back(bandsOf(QStringLiteral("C:2")).front());
        const QString atOnce = pagesOf(paginate(boxes, geometry()), true);
        Paginator stepped(boxes.size(), [&](size_t i) { return boxes[i]; }, geometry());
        QString firstPage;
        while (!stepped.advance(7)) {
            // While work remains the last page is still open and those before it are final. Once
            // advance returns true, the last page counts as complete too.
            QVERIFY(stepped.completePages() == int(stepped.pages().size()) - 1);
            // Kept as text when the page is first complete, so the comparison after the loop
            // notices any later change to it.
            if (firstPage.isEmpty() && stepped.completePages() > 0)
                firstPage = pagesOf({stepped.pages().front()}, true);
        }
        QCOMPARE(stepped.completePages(), int(stepped.pages().size()));
        QCOMPARE(pagesOf(stepped.pages(), true), atOnce);
        QCOMPARE(pagesOf({stepped.pages().front()}, true), firstPage);
        QVERIFY(stepped.pages().size() > 100);
    }

    void shouldGiveTheSamePagesWhenBandsArriveAsTheyAreMade_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<int>("arriving"); // bands made at a time
        // Heading 5 arrives before the lines under it. It would fit at the foot of page 1, so the
        // layout must wait for the next band before settling where it goes.
        QTest::newRow("a heading near the end of what arrived")
            << "H1:2:Filial_A O:2:10 D:6:9 D:6:8 C:2 H1:2:Filial_B O:2:5 D:4:4 D:4:3 D:4:2 D:4:1" << 1;
        // The totals arrive with band 4, the closing balance one round later. Alone the totals
        // would still fit on page 1, ending at 18.
        QTest::newRow("totals with the closing balance") << "O:2:100 D:4:90 D:4:80 D:4:70 D:2:60 T:2 C:3" << 2;
        QTest::newRow("open groups repeated")
            << "H1:2:Empresa_01 H2:2:Filial_0001 O:2:50 D:5:40 D:5:30 D:5:20 D:5:10 H2:2:Filial_0002 D:5:9" << 3;
    }
    void shouldGiveTheSamePagesWhenBandsArriveAsTheyAreMade()
    {
        QFETCH(QString, bands);
        QFETCH(int, arriving);
        // Given bands that become known a few at a time, the pages taken as soon as they are final
        const std::vector<Box> boxes = bandsOf(bands);
        // Starts with no bands known. setBandCount raises the count, and its second argument tells
        // whether the list is now whole.
        Paginator streamed(0, [&](size_t i) { return boxes[i]; }, geometry());
        std::vector<Page> taken;
        size_t known = 0;
        do {
            // Capped at the end of the list: 7 bands arriving 2 at a time are known as 2, 4, 6 and
            // 7.
            known = std::min(boxes.size(), known + size_t(arriving));
            streamed.setBandCount(known, known == boxes.size());
            streamed.advance(boxes.size());
            for (Page &p : streamed.takeCompletePages())
                taken.push_back(std::move(p));
            // nothing before the first band still in use is asked for again
            QVERIFY(streamed.firstBandInUse() <= known);
        } while (!streamed.done());
        // Then they are the pages of all the bands at once
        QCOMPARE(pagesOf(taken, true), pagesOf(paginate(boxes, geometry()), true));
        // Taking pages removes them from the Paginator, so pagesTaken still counts them while
        // pages() ends up empty.
        QCOMPARE(streamed.pagesTaken(), int(taken.size()));
        QVERIFY(streamed.pages().empty());
    }
};

QTEST_GUILESS_MAIN(tst_reportpagination)
#include "tst_reportpagination.moc"
