#pragma once
// The program's main window. Closing it ends the program in order.

#include <QMainWindow>

namespace z102::app {

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace z102::app
