#pragma once

#include "windowdrag.h"

#include <QDialog>

class GlobalData;

namespace Ui {
class SettingsSecondVerDialog;
}

// The settings dialog: start with the desktop session (auto-run), and then in the tray, sign in automatically
// (auto-login), and hold the pages' notifications (do not disturb). Shows the stored state when it opens; only
// "确定" writes anything.
class SettingsSecondVerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSecondVerDialog)
public:
    explicit SettingsSecondVerDialog(GlobalData *globalData, QWidget *parent = nullptr);
    ~SettingsSecondVerDialog() override;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnExitW_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::SettingsSecondVerDialog *ui;
    GlobalData *m_pGlobalData;
    WindowDrag m_drag;
};
