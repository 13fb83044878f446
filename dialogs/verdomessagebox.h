#pragma once

#include "windowdrag.h"

#include <QDialog>

namespace Ui {
class VerdoMessageBox;
}

// The program's framed modal message box: title, message, "确定" and optionally "取消".
// exec() gives 1 for "确定", 0 for "取消" or the close button.
class VerdoMessageBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerdoMessageBox)
public:
    explicit VerdoMessageBox(QWidget *parent = nullptr);
    ~VerdoMessageBox() override;

    // Mode 0 and 2: only "确定"; 1: both buttons; any other: both buttons and the title left as it was.
    void setMessage(const QString &title, const QString &text, int mode);

private slots:
    void on_btnMsgBoxOk_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::VerdoMessageBox *ui;
    WindowDrag m_drag;
};

// Shows the framed message box with one button, modally, and destroys it when it closes.
void showErrorBox(const QString &title, const QString &text, QWidget *parent = nullptr);
