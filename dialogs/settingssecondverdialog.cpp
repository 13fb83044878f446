/*
 * Loads the check boxes from the stored settings on construction and writes them back when OK is
 * clicked. The values are spread over three places: the auto-run functions, the shared GlobalData
 * and ProgramSettings. Cancel and the close button reject the dialog without touching any of them.
 * Mouse events are offered to m_drag first, so that the frameless window can be dragged by its own
 * surface.
 */
#include "settingssecondverdialog.h"
#include "ui_settingssecondverdialog.h"

#include "autorun.h"
#include "globaldata.h"
#include "programsettings.h"
#include "windowplacement.h"

#include <QMouseEvent>

SettingsSecondVerDialog::SettingsSecondVerDialog(GlobalData *globalData, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SettingsSecondVerDialog)
    , m_pGlobalData(globalData)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ui->checkBoxAutoLogin->setChecked(m_pGlobalData->m_bAutoLogin);
    ui->checkBoxAutoRun->setChecked(isAutoRunEnabled());
    const ProgramSettings own;
    ui->checkBoxStartInTray->setChecked(own.startInTray());
    ui->checkBoxDoNotDisturb->setChecked(own.doNotDisturb());
}

SettingsSecondVerDialog::~SettingsSecondVerDialog()
{
    delete ui;
}

void SettingsSecondVerDialog::on_btnOK_clicked()
{
    setAutoRun(ui->checkBoxAutoRun->isChecked());
    // The shared object is changed first, since saveSettings() is handed no values.
    m_pGlobalData->m_bAutoLogin = ui->checkBoxAutoLogin->isChecked();
    m_pGlobalData->saveSettings();
    // The program's own choices stay out of VerdoApp.dat.
    ProgramSettings own;
    own.setStartInTray(ui->checkBoxStartInTray->isChecked());
    own.setDoNotDisturb(ui->checkBoxDoNotDisturb->isChecked());
    accept();
}

void SettingsSecondVerDialog::on_btnCancel_clicked()
{
    reject();
}

void SettingsSecondVerDialog::on_btnExitW_clicked()
{
    reject();
}

void SettingsSecondVerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepOnScreen(this);
}

void SettingsSecondVerDialog::mousePressEvent(QMouseEvent *event)
{
    // A press with another button is not used by the drag and goes on to QDialog.
    if (!m_drag.press(this, event))
        QDialog::mousePressEvent(event);
}

void SettingsSecondVerDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag.move(this, event))
        QDialog::mouseMoveEvent(event);
}

void SettingsSecondVerDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of the right button while the left is still held does not end the drag.
    if (event->button() == Qt::LeftButton)
        m_drag.release();
}
