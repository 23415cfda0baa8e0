#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shows as much of its text as its width allows, ending in "…", and
// the whole text as its tooltip. It takes the width its layout gives it and asks for none.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return full; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElided();

    QString full;
};
