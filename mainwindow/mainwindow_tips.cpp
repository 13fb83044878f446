// The main window's hover pictures: the service's QR code, the group's and the app's, shown under their
// title-strip buttons while the pointer rests on them.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QEvent>

// Gives each tip its button and installs the event filter, since tipEvent works from the Enter and
// Leave events of these buttons.
void MainWindow::setUpTips()
{
    m_tipCustomer.m_pAnchor = ui->toolButtonCustomer;
    m_tipGroup.m_pAnchor = ui->toolButtonGroup;
    m_tipDownApp.m_pAnchor = ui->toolButtonDownApp;
    for (ImgTipForm *tip : {&m_tipCustomer, &m_tipGroup, &m_tipDownApp})
        tip->hide();
    for (QWidget *button : {ui->toolButtonCustomer, ui->toolButtonGroup, ui->toolButtonDownApp})
        button->installEventFilter(this);
}

// Each tip has its own numbered field, and the number must match the showImage call that showTip
// makes for the same tip.
void MainWindow::setTipPicture(TipPicture which, const QByteArray &picture)
{
    switch (which) {
    case TipPicture::ServiceQr:
        m_tipCustomer.m_imageData1 = picture;
        break;
    case TipPicture::WeChat:
        m_tipGroup.m_imageData2 = picture;
        break;
    case TipPicture::AppQr:
        m_tipDownApp.m_imageData3 = picture;
        break;
    }
}

// Doubles as the test whether an object has a tip at all: tipEvent ignores an object for which
// this returns null.
ImgTipForm *MainWindow::tipFor(QObject *button)
{
    if (button == ui->toolButtonCustomer)
        return &m_tipCustomer;
    if (button == ui->toolButtonGroup)
        return &m_tipGroup;
    if (button == ui->toolButtonDownApp)
        return &m_tipDownApp;
    return nullptr;
}

void MainWindow::tipEvent(QObject *watched, QEvent *event)
{
    if (!tipFor(watched))
        return;
    if (event->type() == QEvent::Enter)
        showTip(watched);
    else if (event->type() == QEvent::Leave)
        hideTip(watched);
}

// The button must be one of the three with a tip, as tipEvent has checked; the cast and the last
// branch rely on it.
void MainWindow::showTip(QObject *button)
{
    ImgTipForm *tip = tipFor(button);
    auto *anchor = static_cast<QWidget *>(button);
    const QPoint inWindow = anchor->mapTo(this, QPoint(0, 0));
    // Position in the window plus the window's own position. A button 40 wide and 30 high at (400,
    // 10), in a window at (100, 50), puts the tip at x = 400 - 20 + 100 + 5 = 485 and y = 10 + 30
    // + 50 + 3 = 93.
    tip->move(inWindow.x() - anchor->width() / 2 + geometry().x() + 5,
              inWindow.y() + anchor->height() + geometry().y() + 3);
    if (tip == &m_tipCustomer)
        tip->showImage1();
    else if (tip == &m_tipGroup)
        tip->showImage2();
    else
        tip->showImage3();
    tip->show();
}

void MainWindow::hideTip(QObject *button)
{
    tipFor(button)->hide();
}
