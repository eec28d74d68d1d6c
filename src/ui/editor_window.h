#pragma once

#include <QMainWindow>

/** The editor's main window. */
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget *parent = nullptr);
};
