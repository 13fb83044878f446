/*
 * Fills a frameless box from its form, taking the style sheet and the version from the shared
 * GlobalData, and fits it into the screen each time it is shown.
 */
#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include "globaldata.h"
#include "windowplacement.h"

AboutDialog::AboutDialog(GlobalData *globalData, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
    , m_pGlobalData(globalData)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    if (!m_pGlobalData->m_styleSheet.isEmpty())
        setStyleSheet(m_pGlobalData->m_styleSheet);
    ui->label_4->setText(tr("版本号：%1").arg(m_pGlobalData->m_version));
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepOnScreen(this);
}

void AboutDialog::on_btnOK_clicked()
{
    close();
}
