#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// A modal window that shows SDP text as it is and copies it to the clipboard. The title is
// "SDP • <title>", or "SDP" for an empty title.
class SdpDialog : public QDialog
{
    Q_OBJECT

public:
    SdpDialog(const QString &title, const QString &sdp, QWidget *parent);

public slots:
    // The whole text, whatever is selected.
    void copyToClipboard();

private:
    QTextEdit *textView;
    QPushButton *copyButton;
    QPushButton *closeButton;
};
