#pragma once

#include <QObject>

class QWidget;

// Prints "shown" on standard output at a window's first paint, the moment an operator first
// sees it, and ends the application.
class FirstPaint : public QObject
{
    Q_OBJECT

public:
    explicit FirstPaint(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool painted = false;
};
