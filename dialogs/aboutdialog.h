#pragma once

#include <QDialog>

class GlobalData;

namespace Ui {
class AboutDialog;
}

// The product's about box: name, slogans, the running version, database type, developer and logo.
class AboutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)
public:
    explicit AboutDialog(GlobalData *globalData, QWidget *parent = nullptr);
    ~AboutDialog() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btnOK_clicked();

private:
    Ui::AboutDialog *ui;
    GlobalData *m_pGlobalData;
};
