#pragma once

#include <QObject>

class QWidget;

// Marks a window's first frame on standard output and then ends the application: "painting"
// when the window's own first paint event arrives, "shown" once that frame is done. Nothing
// is on the screen in between: the window's children are painted after the window itself,
// and the frame goes out only when all of them are.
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
