/*
 * Wraps texts with wrappedText() and compares the resulting lines with the expected ones. Widths
 * are given in letters and turned into pixels with the test font's own metrics, so the rows do not
 * depend on a particular font size.
 */
#include "widgets/wrappedtext.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

class tst_WrappedText : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void tst_WrappedText::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInChars"); // in widths of "x"
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("expected"); // "…" at the end: elided, compared up to it

    QTest::newRow("fits_one_line") << "short text" << 40 << 2 << QStringList {"short text"};
    // "alpha beta" takes 10 of the 13 columns and " gamma" would make it 16, so the break falls
    // there.
    QTest::newRow("two_lines") << "alpha beta gamma delta" << 13 << 2
                               << QStringList {"alpha beta", "gamma delta"};
    QTest::newRow("longer_elided") << "alpha beta gamma delta epsilon zeta eta theta" << 13 << 2
                                   << QStringList {"alpha beta", "gamma delta\u2026"};
    // The width would be ample; a limit of zero lines alone has to give an empty list.
    QTest::newRow("no_room") << "alpha" << 40 << 0 << QStringList();
}

void tst_WrappedText::lines()
{
    QFETCH(QString, text);
    QFETCH(int, widthInChars);
    QFETCH(int, maxLines);
    QFETCH(QStringList, expected);

    QFont font;
    font.setFamily(QStringLiteral("monospace"));
    // Asks for a fixed-pitch substitute where the family is missing, since the expected breaks
    // count columns.
    font.setStyleHint(QFont::Monospace);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QString(widthInChars, 'x'));
    const QStringList lines = wrappedText(text, font, width, maxLines);

    // Comes before the loop, which indexes both lists by the same number.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        // The half pixel allows for rounding in the metrics.
        QVERIFY2(metrics.horizontalAdvance(lines.at(i)) <= width + 0.5, qPrintable(lines.at(i)));
        if (expected.at(i).endsWith(QChar(0x2026))) {
            QVERIFY2(lines.at(i).endsWith(QChar(0x2026)), qPrintable(lines.at(i)));
            // Only the text before the ellipsis is compared, as a prefix, so an earlier cut such
            // as "gamma del" passes too.
            QVERIFY2(expected.at(i).startsWith(lines.at(i).chopped(1)), qPrintable(lines.at(i)));
        } else {
            QCOMPARE(lines.at(i), expected.at(i));
        }
    }
}

QTEST_MAIN(tst_WrappedText)
#include "tst_wrappedtext.moc"
