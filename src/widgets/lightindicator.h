#pragma once

#include <QColor>
#include <QWidget>

// A round status light: green while lit, grey while off.
class LightIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit LightIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isOn() const { return on; }

public slots:
    void setOn(bool on);
    void setColor(QColor c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool on = false;
    QColor color {0, 160, 0, 255};
};
