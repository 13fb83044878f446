// The main window's account-set selector: the list from the server, the switch to another set, and asking
// again while the server has no current set.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "globaldata.h"
#include "logging.h"
#include "verdoservice.h"

#include <QTimer>

void MainWindow::setUpAccountListRetry()
{
    m_pAccountListRetry = new QTimer(this);
    m_pAccountListRetry->setSingleShot(true);
    connect(m_pAccountListRetry, &QTimer::timeout, this, [this] { m_pService->requestAccountSetList(); });
}

void MainWindow::fillAccountSetCombo()
{
    AccountSetList &sets = m_pGlobalData->m_lMAccountSetList;
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        ui->leftMenuWidget->hide();
        ui->comboBox->clear();
        m_accSetAllMap.clear();
        m_accSetAllMap.insert(0, 0);
        sets.AccountList.append({0, QStringLiteral("当前没有账套"), 0});
        ui->comboBox->insertItem(ui->comboBox->count(), QStringLiteral("当前没有账套"), 0);
        ui->comboBox->setCurrentIndex(0);
        return;
    }

    ui->comboBox->blockSignals(true);
    ui->comboBox->setCurrentIndex(-1);
    ui->comboBox->clear();
    m_accSetAllMap.clear();
    int selected = 0;
    for (int i = 0; i < sets.AccountList.size(); ++i) {
        const AccountSetInfo &set = sets.AccountList.at(i);
        m_accSetAllMap.insert(i, set.ASID);
        ui->comboBox->insertItem(i, set.ASName, set.ASID);
        if (set.ASID == sets.CurrentASID)
            selected = i;
    }
    ui->comboBox->blockSignals(false);

    if (sets.CurrentASID < 1) {
        ui->leftMenuWidget->hide();
        scheduleAccountListRetry();
        return;
    }
    m_accountListRetry.reset();
    // The year and month are the server's text: never rendered as markup.
    ui->labelPeriod->setTextFormat(Qt::PlainText);
    ui->labelPeriod->setText(QStringLiteral("%1年%2月").arg(sets.CurrentYear, sets.CurrentMonth));
    ui->comboBox->setCurrentIndex(selected);
    if (m_bFirstAccountListFill) {
        m_pGlobalData->m_switchASID = sets.CurrentASID;
        m_pService->requestAccountSetSwitching(m_pGlobalData->m_switchASID);
        m_bFirstAccountListFill = false;
    }
}

void MainWindow::scheduleAccountListRetry()
{
    // The server has no current set yet: ask again, spaced out, instead of at once without end.
    m_pAccountListRetry->start(m_accountListRetry.nextDelay());
}

void MainWindow::accountSwitchFailed()
{
    // The server still has the set it had: show that one, and let the user choose again.
    const int current = m_pGlobalData->m_lMAccountSetList.CurrentASID;
    const int index = ui->comboBox->findData(current);
    ui->comboBox->blockSignals(true);
    if (index >= 0)
        ui->comboBox->setCurrentIndex(index);
    ui->comboBox->blockSignals(false);
    ui->comboBox->setEnabled(true);
}

void MainWindow::on_comboBox_currentIndexChanged(int index)
{
    if (index == -1)
        return;
    const int id = m_accSetAllMap[index];
    if (id == 0) {
        loadDefaultPage();
        return;
    }
    qCDebug(lcMainWindow).noquote() << QStringLiteral("m_accSetAllMap[%1] :").arg(index) << id;
    qCDebug(lcMainWindow).noquote() << "m_pGlobalData->m_lMAccountSetList.CurrentASID :"
                                    << m_pGlobalData->m_lMAccountSetList.CurrentASID;
    if (m_pGlobalData->m_switchASID != 0 && id == m_pGlobalData->m_lMAccountSetList.CurrentASID)
        return;
    if (m_accSetAllMap.size() < index)
        return;
    m_pGlobalData->m_switchASID = id;
    m_pService->requestAccountSetSwitching(id);
    m_bFirstAccountListFill = false;
    ui->comboBox->setEnabled(false);
}

void MainWindow::refreshAfterAccountSwitch()
{
    ui->comboBox->setEnabled(true);
    loadDefaultPage();
    m_pService->requestMenu();
    m_pService->requestAccountSetList();
}
