/*
 * Tests the DarkBlue style sheet both as text and as rendered. The text tests read it from the
 * resources and split it into commented groups of rules, whose names, sizes and order are pinned.
 * The rendering tests grab widgets into images and compare single pixels with the expected
 * colours. They rely on initTestCase(), which applies the sheet to the whole application before
 * the first test runs.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QSpinBox>
#include <QStyleFactory>
#include <QtTest>

namespace {

const QString sheetPath = QStringLiteral(":/src/styles/DarkBlue.qss");

QString readSheet()
{
    QFile file(sheetPath);
    // A sheet that cannot be read comes back empty, which initTestCase() turns into a failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The sheet as a sequence of groups: each comment after the opening block names a group,
// each "selectors { ... }" that follows is one of its rules.
struct Group
{
    QString name;
    QStringList selectors;
};

QVector<Group> parseGroups(const QString &sheet, QString *openingComment)
{
    // Group 1 holds a comment's text, group 2 a rule's selectors. The selectors may not contain a
    // slash, so a rule cannot begin inside a comment, and a comment within a rule's braces is
    // swallowed with the body. The option lets a comment run over several lines.
    static const QRegularExpression token(QStringLiteral(R"(/\*(.*?)\*/|([^{}/]+)\{[^}]*\})"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QVector<Group> groups;
    bool first = true;
    auto it = token.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The start is -1 when the match was a rule; testing for empty text instead would mistake
        // an empty comment for one.
        if (m.capturedStart(1) >= 0) {
            // Only a comment at the very start of the sheet is the opening block; a first comment
            // further in names a group.
            if (first && m.capturedStart() == 0)
                *openingComment = m.captured(1);
            else
                groups.append({m.captured(1).trimmed(), {}});
        } else if (!groups.isEmpty()) {
            // simplified() folds line breaks, so "QLineEdit,\nQComboBox" is stored as "QLineEdit,
            // QComboBox". Rules ahead of the first group are dropped.
            groups.last().selectors.append(m.captured(2).simplified());
        }
        first = false;
    }
    return groups;
}

QColor borderPixel(const QImage &image)
{
    // Leftmost column at half height: on the left border and away from the corners, which may be
    // rounded.
    return image.pixelColor(0, image.height() / 2);
}

} // namespace

class tst_DarkBlueStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedCompressed();
    void groups();
    void disabledPushButton();
    void focusedInputs_data();
    void focusedInputs();
    void spinBoxArrows();
};

void tst_DarkBlueStyleSheet::initTestCase()
{
    // A fixed base style keeps the pixels independent of the desktop's native one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString sheet = readSheet();
    QVERIFY(!sheet.isEmpty());
    qApp->setStyleSheet(sheet);
}

void tst_DarkBlueStyleSheet::storedCompressed()
{
    const QResource resource(sheetPath);
    QVERIFY(resource.isValid());
    // Fails for a sheet stored uncompressed as well as for one packed with another algorithm.
    QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
}

void tst_DarkBlueStyleSheet::groups()
{
    QString opening;
    const QVector<Group> groups = parseGroups(readSheet(), &opening);
    QVERIFY(!opening.trimmed().isEmpty());

    const QVector<QPair<QString, int>> expected = {{"Base", 3},
                                                   {"Inputs", 13},
                                                   {"Buttons", 8},
                                                   {"Check / Radio", 6},
                                                   {"Menus / Toolbar", 8},
                                                   {"Item Views", 7},
                                                   {"Tabs / GroupBox", 6},
                                                   {"Scrollbars", 5},
                                                   {"Slider / Progress", 6},
                                                   {"Status / Tooltip", 2}};
    // Checked before the loop, which indexes both lists with the same i; a mismatch ends the test
    // here.
    QCOMPARE(groups.size(), expected.size());
    int rules = 0;
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(groups.at(i).name, expected.at(i).first);
        QCOMPARE(groups.at(i).selectors.size(), expected.at(i).second);
        rules += groups.at(i).selectors.size();
    }
    QCOMPARE(rules, 64);

    // The combo box's own padding comes after the shared inputs rule, so it wins.
    const QStringList inputs = groups.at(1).selectors;
    QVERIFY(inputs.first().endsWith(QLatin1String("QComboBox")));
    // indexOf() compares whole entries, so the shared rule at index 0, which merely ends in
    // QComboBox, does not match.
    QCOMPARE(inputs.indexOf(QStringLiteral("QComboBox")), 4);
    QCOMPARE(groups.first().selectors.first(), QStringLiteral("QWidget"));
    QCOMPARE(groups.last().selectors.last(), QStringLiteral("QToolTip"));
}

void tst_DarkBlueStyleSheet::disabledPushButton()
{
    // Letters with straight upright stems, so that some pixels are fully covered and not blended
    // with the background.
    QPushButton button(QStringLiteral("HHHH IIII"));
    button.setEnabled(false);
    button.resize(140, 40);
    const QImage image = button.grab().toImage();

    QCOMPARE(borderPixel(image), QColor(0x2f, 0x36, 0x3d));
    // Eight pixels in lies past the border and left of the centred text, so this is the fill.
    QCOMPARE(image.pixelColor(8, image.height() / 2), QColor(0x25, 0x2b, 0x33));
    // Fully covered glyph stems show the text colour itself; nothing is brighter.
    bool textColourSeen = false;
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            textColourSeen = textColourSeen || c == QColor(0x8b, 0x94, 0x9e);
            // A lighter shadow or highlight drawn with the disabled text would raise this above
            // the text colour's lightness.
            brightest = qMax(brightest, c.lightness());
        }
    }
    QVERIFY(textColourSeen);
    QCOMPARE(brightest, QColor(0x8b, 0x94, 0x9e).lightness());
}

void tst_DarkBlueStyleSheet::focusedInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line_edit") << "QLineEdit";
    QTest::newRow("spin_box") << "QSpinBox";
    QTest::newRow("combo_box") << "QComboBox";
}

void tst_DarkBlueStyleSheet::focusedInputs()
{
    QFETCH(QString, kind);
    QWidget window;
    // A second widget to hold the focus, so that the input can be seen without it first.
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    QWidget *input = nullptr;
    if (kind == QLatin1String("QLineEdit"))
        input = new QLineEdit(&window);
    else if (kind == QLatin1String("QSpinBox"))
        input = new QSpinBox(&window);
    else
        input = new QComboBox(&window);
    input->setGeometry(10, 10, 160, 30);
    other->setGeometry(10, 50, 160, 30);
    window.resize(200, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    // hasFocus() stays false while the window is inactive, so the focus checks below need this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(borderPixel(input->grab().toImage()), QColor(0x30, 0x36, 0x3d));

    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    QCOMPARE(borderPixel(input->grab().toImage()), QColor(0x3b, 0x82, 0xf6));
}

// Both arrows are drawn, in the arrow colour, as arrows: in the buttons' column at the right,
// the up one in the upper half, narrowing upwards, the down one in the lower half, narrowing
// downwards.
void tst_DarkBlueStyleSheet::spinBoxArrows()
{
    QSpinBox box;
    // The value moves from 0 to 1, the minimum, so no step down is left; the down arrow still has
    // to show the same colour.
    box.setRange(1, 65535);
    box.resize(120, 30);
    const QImage image = box.grab().toImage();
    const QColor arrow(0xc9, 0xd1, 0xd9);
    QVector<int> widths; // arrow-coloured pixels per row
    for (int y = 0; y < image.height(); ++y) {
        int width = 0;
        // Counts the last 18 columns, x from 102 to 119, which keeps the number's own text out.
        // Blended edge pixels do not equal the colour and are left out too.
        for (int x = image.width() - 18; x < image.width(); ++x)
            width += image.pixelColor(x, y) == arrow;
        widths.append(width);
    }
    // Keeps the non-empty rows from top to bottom, so first() is an arrow's topmost row and last()
    // its lowest.
    const auto rowsOf = [&widths](int from, int to) {
        QVector<int> rows;
        for (int y = from; y < to; ++y) {
            if (widths.at(y) > 0)
                rows.append(widths.at(y));
        }
        return rows;
    };
    const QVector<int> up = rowsOf(0, image.height() / 2);
    const QVector<int> down = rowsOf(image.height() / 2, image.height());
    // With fewer than two rows there is no narrowing to compare, and first() needs a row at all.
    QVERIFY2(up.size() >= 2 && down.size() >= 2,
             qPrintable(QStringLiteral("%1 %2").arg(up.size()).arg(down.size())));
    QVERIFY(up.first() < up.last());
    QVERIFY(down.first() > down.last());
}

QTEST_MAIN(tst_DarkBlueStyleSheet)
#include "tst_darkbluestylesheet.moc"
