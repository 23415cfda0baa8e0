#pragma once

#include <QMainWindow>

// The yardstick of the application's start-up: a window that looks as the main window does
// at its first frame (the About panel shown before it, the same widgets in the same layout,
// the banner's artwork) but holds no logic: no client, settings, lists or discovery.
class SameLookWindow : public QMainWindow
{
public:
    explicit SameLookWindow(QWidget *parent = nullptr);
};
