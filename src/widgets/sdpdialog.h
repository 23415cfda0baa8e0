#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// A modal window that shows SDP text as it is and copies it to the clipboard. The title is
// "SDP • <title>", or "SDP" for an empty title. A note, when given, stands above the text.
class SdpDialog : public QDialog
{
    Q_OBJECT

public:
    SdpDialog(const QString &title, const QString &sdp, QWidget *parent, const QString &note = {});

public slots:
    // The whole text, whatever is selected.
    void copyToClipboard();

private:
    // As given: the text view shows CR LF line ends as paragraphs and gives back LF only, while
    // an SDP file needs its CR LF (RFC 4566 section 5).
    QString sdpText;
    QTextEdit *textView;
    QPushButton *copyButton;
    QPushButton *closeButton;
};
