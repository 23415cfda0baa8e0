/*
 * Checks that a label too narrow for its text shows a shortened one, and the whole text once
 * widened.
 */
#include "widgets/elidedlabel.h"

#include <QtTest>

class tst_ElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void elidesToItsWidth();
};

void tst_ElidedLabel::elidesToItsWidth()
{
    ElidedLabel label;
    const QString text = QStringLiteral("Receiving Camera 1 main programme feed from Studio A "
                                        "(video, audio, data)");
    label.setFullText(text);
    // Measured in the label's own font, so a third is too narrow whatever that font is.
    label.resize(label.fontMetrics().horizontalAdvance(text) / 3, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    QVERIFY(label.text().endsWith(QChar(0x2026)));
    // Minus the ellipsis, what remains must be an unaltered beginning of the text.
    QVERIFY(text.startsWith(label.text().chopped(1)));
    QCOMPARE(label.toolTip(), text);
    QCOMPARE(label.fullText(), text);

    label.resize(label.fontMetrics().horizontalAdvance(text) + 20, 20);
    QTRY_COMPARE(label.text(), text);
    QVERIFY(label.minimumSizeHint().width() == 0);
}

QTEST_MAIN(tst_ElidedLabel)
#include "tst_elidedlabel.moc"
