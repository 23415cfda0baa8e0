/*
 * Builds SdpDialog with a title, an SDP text and sometimes a note, then checks what its widgets
 * show, what the copy button puts on the clipboard and which result each way of closing returns.
 * The widgets are reached from outside, by type, object name or caption, so renaming one in the
 * dialog breaks the lookup here. Rows from a _data slot reach the slot of the same name through
 * QFETCH.
 */
#include "widgets/sdpdialog.h"

#include "support/modalcapture.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Compares the whole caption, including any mnemonic ampersand, and gives null when no button
// matches.
QPushButton *button(QDialog *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class tst_SdpDialog : public QObject
{
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void showsTextLiterally();
    void copyTakesWholeText_data();
    void copyTakesWholeText();
    void closing_data();
    void closing();
    void noteBesideText_data();
    void noteBesideText();
};

void tst_SdpDialog::title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // An empty title leaves the bare word, without the bullet that otherwise separates the two.
    QTest::newRow("empty") << ""
                           << "SDP";
    QTest::newRow("sender") << "Sender Cam1" << QStringLiteral("SDP \u2022 Sender Cam1");
}

void tst_SdpDialog::title()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    SdpDialog dialog(title, "v=0\n", nullptr);
    QCOMPARE(dialog.windowTitle(), expected);
    QCOMPARE(dialog.size(), QSize(700, 500));
}

void tst_SdpDialog::showsTextLiterally()
{
    // Markup before the first line break is what would make a text view take text as rich.
    const QString sdp = QStringLiteral("<b>Studio &amp; Co</b> & <i>\nv=0\na=x:  two  spaces\n");
    SdpDialog dialog("Sender Cam1", sdp, nullptr);
    auto *view = dialog.findChild<QTextEdit *>();
    QVERIFY(view);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // Had the view parsed the markup, the tags would be gone, "&amp;" would read as "&" and the
    // double spaces would collapse, so equality shows the text was taken as plain.
    QCOMPARE(view->toPlainText(), sdp);

    // Text view above a row whose buttons sit at the right edge.
    auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->itemAt(0)->widget(), view);
    QLayout *row = layout->itemAt(1)->layout();
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(row->itemAt(1)->widget(), button(&dialog, "Copy SDP"));
    QCOMPARE(row->itemAt(2)->widget(), button(&dialog, "Close"));
}

void tst_SdpDialog::copyTakesWholeText_data()
{
    QTest::addColumn<QString>("sdp");
    QTest::newRow("partly_selected") << "v=0\ns=Cam1\nt=0 0\n";
    // RFC 4566 line ends, which a receiver may insist on.
    QTest::newRow("crlf_kept") << "v=0\r\ns=Cam1\r\nt=0 0\r\n";
    QTest::newRow("empty") << "";
}

void tst_SdpDialog::copyTakesWholeText()
{
    QFETCH(QString, sdp);
    SdpDialog dialog("Sender Cam1", sdp, nullptr);
    auto *view = dialog.findChild<QTextEdit *>();
    QTextCursor cursor = view->textCursor();
    // Selects positions 4 to 10, which is "s=Cam1" in the first row, so a copy of the selection
    // alone would fail. The bounds are clamped because the empty text has no position but 0.
    cursor.setPosition(qMin(4, sdp.size()));
    cursor.setPosition(qMin(10, sdp.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    // A known earlier value makes a button that does nothing fail, even in the empty row, where
    // the clipboard might have been empty already.
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    dialog.show();

    button(&dialog, "Copy SDP")->click();

    // QTextEdit gives its line breaks back as "\n" alone, so the crlf_kept row passes only if the
    // copy comes from the original string and not from the view.
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), sdp);
    QVERIFY(dialog.isVisible());
}

void tst_SdpDialog::noteBesideText_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << QString();
    QTest::newRow("staged_elsewhere") << "What the receivers run. Staged and not yet active: Mon1.";
}

// A note stands above the SDP, never in what is copied.
void tst_SdpDialog::noteBesideText()
{
    QFETCH(QString, note);
    SdpDialog dialog("Sender Cam1", "v=0\r\n", nullptr, note);
    const auto *label = dialog.findChild<QLabel *>("sdpNote");
    // The label has to exist exactly when there is a note; an empty label would fail the first
    // row.
    QCOMPARE(label != nullptr, !note.isEmpty());
    if (label)
        QCOMPARE(label->text(), note);
    button(&dialog, "Copy SDP")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("v=0\r\n"));
}

void tst_SdpDialog::closing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<int>("expected");
    QTest::newRow("close_button") << false << int(QDialog::Accepted);
    QTest::newRow("escape") << true << int(QDialog::Rejected);
}

void tst_SdpDialog::closing()
{
    QFETCH(bool, byEscape);
    QFETCH(int, expected);
    SdpDialog dialog("Sender Cam1", "v=0\n", nullptr);
    // exec() blocks until the dialog closes, so the closing action has to be handed over
    // beforehand.
    ModalCapture modals({[byEscape](QDialog *shown) {
        if (byEscape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            button(shown, "Close")->click();
    }});
    QCOMPARE(dialog.exec(), expected);
    QCOMPARE(modals.seen().size(), 1);
    QCOMPARE(modals.seen().first().kind, QStringLiteral("SdpDialog"));
}

QTEST_MAIN(tst_SdpDialog)
#include "tst_sdpdialog.moc"
