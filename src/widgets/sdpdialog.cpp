/*
 * Builds the whole window in the constructor, which hands the SDP to two holders: the read-only
 * view for reading and sdpText for the copy button. The copy does not go through the view. Close
 * accepts the dialog.
 */
#include "widgets/sdpdialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

SdpDialog::SdpDialog(const QString &title, const QString &sdp, QWidget *parent, const QString &note)
    : QDialog(parent), sdpText(sdp), textView(new QTextEdit(this)),
      copyButton(new QPushButton(tr("Copy SDP"), this)),
      closeButton(new QPushButton(tr("Close"), this))
{
    setWindowTitle(title.isEmpty() ? tr("SDP") : tr("SDP \u2022 %1").arg(title));
    resize(700, 500);

    textView->setReadOnly(true);
    textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Plain text: an SDP's line breaks and spacing show unchanged, and nothing in it is markup.
    textView->setPlainText(sdp);

    connect(copyButton, &QPushButton::clicked, this, &SdpDialog::copyToClipboard);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    // The spacer takes the spare width and keeps both buttons at the right edge.
    buttons->addStretch(0);
    buttons->addWidget(copyButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout;
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(note, this);
        noteLabel->setObjectName(QStringLiteral("sdpNote"));
        noteLabel->setWordWrap(true);
        // A note may hold characters such as < that automatic detection could take for rich text.
        noteLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(noteLabel);
    }
    layout->addWidget(textView, 0);
    layout->addLayout(buttons);
    setLayout(layout);
}

void SdpDialog::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(sdpText, QClipboard::Clipboard);
}
