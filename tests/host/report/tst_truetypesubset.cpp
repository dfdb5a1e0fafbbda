/*
 * Shapes a text with a report face, cuts the font down to the glyphs that text uses, and loads the
 * result into QRawFont beside the whole font. Outlines and advances are then compared glyph by
 * glyph, and one unused glyph must be found to have lost its outline.
 */
#include "host/report/reportface.h"
#include "host/report/truetypesubset.h"

#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

// The font embedded in the report's PDF, read back by Qt's own font engine: every glyph the
// document uses draws as in the whole font, with the same advance.
class TestTrueTypeSubset : public QObject
{
    Q_OBJECT

private slots:
    void subsetDrawsTheUsedGlyphsAsTheWholeFont_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("regular") << int(ReportFace::Style::Regular)
                                 << QStringLiteral("Página 12 de 345 — Manutenção, açúcar à vista: R$ 1.234,56…");
        QTest::newRow("bold oblique") << int(ReportFace::Style::BoldOblique) << QStringLiteral("Saldo anterior ÇÃÕ");
        // An empty text shapes to no glyphs, so nothing is marked as used.
        QTest::newRow("only the missing glyph") << int(ReportFace::Style::Bold) << QString();
    }
    void subsetDrawsTheUsedGlyphsAsTheWholeFont()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named style.
        const ReportFace face{ReportFace::Style(style)};
        std::vector<quint32> glyphs;
        std::vector<int> advances;
        face.shape(text, glyphs, advances);
        // Indexed by glyph number, as the marking loop below does.
        std::vector<bool> used(face.characters().size(), false);
        for (quint32 g : glyphs)
            used[g] = true;

        const QByteArray program = truetype::subset([&face](const char *tag) { return face.table(tag); }, used);
        QVERIFY(!program.isEmpty());
        QVERIFY2(program.size() < face.table("glyf").size() / 4, qPrintable(QString::number(program.size())));

        // At a pixel size equal to the units per em, one font unit is one pixel, so outlines are
        // compared without scaling.
        const qreal size = face.unitsPerEm();
        QRawFont whole = face.rawFont();
        whole.setPixelSize(size);
        const QRawFont cut(program, size);
        QVERIFY(cut.isValid());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs[i];
            // The same number is looked up in both fonts: the subset must keep the glyph numbering
            // of the whole font.
            QCOMPARE(cut.pathForGlyph(g), whole.pathForGlyph(g));
            QCOMPARE(cut.advancesForGlyphIndexes(QList<quint32>{g}), whole.advancesForGlyphIndexes(QList<quint32>{g}));
        }
        // A glyph left out draws nothing; the missing-glyph box is always there.
        QVERIFY(!cut.pathForGlyph(0).isEmpty());
        // With no glyphs there is no highest one to read, and max_element would return end().
        if (!glyphs.empty()) {
            const quint32 highest = *std::max_element(glyphs.begin(), glyphs.end());
            for (quint32 g = 1; g < highest; ++g) {
                // Glyphs that are blank in the whole font, such as a space, prove nothing and are
                // passed over.
                if (!used[g] && !whole.pathForGlyph(g).isEmpty() && cut.pathForGlyph(g).isEmpty())
                    return; // one found
            }
            QFAIL("nenhum glifo deixado de fora");
        }
    }
};

// QRawFont needs a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(TestTrueTypeSubset)
#include "tst_truetypesubset.moc"
